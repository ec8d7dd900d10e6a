/*
 * Lays out a CMI container in one forward pass over a ByteWriter. The name tables go first, each
 * entry leaving an empty offset slot, and the slot is filled once the writer reaches the record it
 * names. The slot lists therefore run parallel to the input vectors, and both must be walked by
 * the same index. Both public container functions run the same pass, one keeping the bytes and the
 * other the record positions, so the two agree for equal input.
 */
#include "tools/authoring/levels/CmiWriter.h"

namespace Qor::Authoring {
namespace {

constexpr std::size_t ReleaseHeaderSize = 20;
constexpr std::size_t BetaHeaderSize = 4;

struct WrittenCmi {
    ByteWriter::Bytes Bytes;
    std::vector<std::int32_t> RecordPositions;
};

// The length takes one byte, so text may be at most 255 bytes long.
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
    // Offsets count from file position 4: a record starting at byte 100 is stored as 96. Call this
    // just before writing the record, with nothing in between.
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
        // An empty script leaves its slot unpatched, which marks it as having no record.
        if (!scripts[i].Code.empty()) {
            PointHere(w, slots[i]);
            w.Append(scripts[i].Code);
        }
    }
}

void ArenaRecords(ByteWriter& w, const CmiFile& file, const std::vector<std::size_t>& slots) {
    if (file.Beta) {
        for (std::size_t i = 0; i < file.Arenas.size(); ++i) {
            PointHere(w, slots[i]);
            Prefixed(w, file.Arenas[i].Music);
            Prefixed(w, file.Arenas[i].Ambience);
        }
        return;
    }
    // Controllers need a second loop: the first one writes the arena records back to back and
    // keeps a slot in each, and the code blocks follow after the last record.
    std::vector<std::size_t> controllers;
    for (std::size_t i = 0; i < file.Arenas.size(); ++i) {
        PointHere(w, slots[i]);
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
}

WrittenCmi Write(const CmiFile& file) {
    ByteWriter w;
    w.Zeros(file.Beta ? BetaHeaderSize : ReleaseHeaderSize);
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
    ArenaRecords(w, file, arenas);
    std::vector<std::int32_t> positions;
    for (const ByteWriter::Bytes& record : file.Records) {
        // Padding comes before the position is taken, so the position is that of the record's
        // first byte. No table slot names these records.
        w.Align(4);
        positions.push_back(static_cast<std::int32_t>(w.Size()));
        w.Append(record);
    }
    return {w.Take(), std::move(positions)};
}

} // namespace

ByteWriter::Bytes BuildCmi(const CmiFile& file) {
    return Write(file).Bytes;
}

// Runs the whole build and drops the bytes, so it costs as much as BuildCmi.
std::vector<std::int32_t> CmiRecordPositions(const CmiFile& file) {
    return Write(file).RecordPositions;
}

ByteWriter::Bytes BetaPathRecord(const std::vector<Vector3>& points) {
    ByteWriter w;
    w.I32(static_cast<std::int32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Each step is relative to the previous point, not the first: x values 1, 3, 6 are stored
        // as 1, 2, 3. An empty list gives the count 0 alone.
        WriteVector(w, i == 0 ? points[0] : points[i] - points[i - 1]);
    }
    return w.Take();
}

} // namespace Qor::Authoring
