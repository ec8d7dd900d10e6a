#include "tools/authoring/levels/CmiWriter.h"

namespace Qor::Authoring {
namespace {

constexpr std::size_t HeaderSize = 20;

void Prefixed(ByteWriter& w, const std::string& text) {
    w.U8(static_cast<std::uint8_t>(text.size())).Text(text);
}

// One table entry; returns where its offset goes.
std::size_t TableEntry(ByteWriter& w, const std::string& name) {
    Prefixed(w, name);
    return w.Reserve32();
}

// Points the slot at the writer's current position.
void PointHere(ByteWriter& w, std::size_t slot) {
    w.Patch32(slot, static_cast<std::int32_t>(w.Size() - 4));
}

std::vector<std::size_t> ScriptTable(ByteWriter& w, const std::vector<CmiScript>& scripts) {
    w.I32(static_cast<std::int32_t>(scripts.size()));
    std::vector<std::size_t> slots;
    for (const CmiScript& script : scripts) {
        slots.push_back(TableEntry(w, script.Name));
    }
    return slots;
}

void ScriptRecords(ByteWriter& w, const std::vector<CmiScript>& scripts, const std::vector<std::size_t>& slots) {
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i].Code.empty()) {
            PointHere(w, slots[i]);
            w.Append(scripts[i].Code);
        }
    }
}

} // namespace

ByteWriter::Bytes BuildCmi(const CmiFile& file) {
    ByteWriter w;
    w.Zeros(HeaderSize);
    const std::vector<std::size_t> objects = ScriptTable(w, file.ObjectScripts);
    w.I32(static_cast<std::int32_t>(file.Templates.size()));
    std::vector<std::size_t> templates;
    for (const CmiTemplate& entry : file.Templates) {
        templates.push_back(TableEntry(w, entry.Name));
    }
    const std::vector<std::size_t> spawns = ScriptTable(w, file.SpawnScripts);
    w.I32(static_cast<std::int32_t>(file.Arenas.size()));
    std::vector<std::size_t> arenas;
    for (const CmiArena& arena : file.Arenas) {
        arenas.push_back(TableEntry(w, arena.Name));
    }

    ScriptRecords(w, file.ObjectScripts, objects);
    for (std::size_t i = 0; i < file.Templates.size(); ++i) {
        if (file.Templates[i].Model) {
            PointHere(w, templates[i]);
            WriteModel(w, *file.Templates[i].Model);
        }
    }
    ScriptRecords(w, file.SpawnScripts, spawns);
    std::vector<std::size_t> controllers;
    for (std::size_t i = 0; i < file.Arenas.size(); ++i) {
        PointHere(w, arenas[i]);
        Prefixed(w, file.Arenas[i].Name);
        Prefixed(w, file.Arenas[i].Music);
        controllers.push_back(w.Reserve32());
    }
    for (std::size_t i = 0; i < file.Arenas.size(); ++i) {
        if (!file.Arenas[i].Controller.empty()) {
            PointHere(w, controllers[i]);
            w.Append(file.Arenas[i].Controller);
        }
    }
    return w.Take();
}

} // namespace Qor::Authoring
