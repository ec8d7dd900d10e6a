#pragma once
// Table rows for opcode effects: the state before, the hand-assembled instruction, the fields
// after, the runtime operations called and where execution goes next. Each row runs one
// instruction against a fresh machine and runtime stand-in.

#include "tests/game/scripts/vm/VmRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::TestRig {

using Tests::ScriptRuntimeStandIn;

struct OpcodeRow {
    std::string Name;
    // Writes the instruction; an action that jumps goes to the label "yes".
    std::function<void(ScriptAssembler&)> Instruction = nullptr;
    std::function<void(ScriptObject&, ScriptRuntimeStandIn&)> Before = nullptr;
    std::function<void(const ScriptObject&, const ScriptRuntimeStandIn&)> After = nullptr;
    // The operations recorded, in order; not checked when absent.
    std::optional<std::vector<std::string>> Calls = std::vector<std::string>{};
    // "next" (the instruction's Next), "yes" (the action's target) or "end" (-1, the step ends).
    std::string Goes = "next";
};

inline void RunRows(const std::vector<OpcodeRow>& rows) {
    for (const OpcodeRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptAssembler a;
        a.Label("op");
        row.Instruction(a);
        a.Label("next").EndFrame();
        a.Label("yes").EndFrame();
        VmRig rig(a, 7);
        auto object = std::make_shared<ScriptObject>(rig.ObjectAt("next"));
        if (row.Before) {
            row.Before(*object, rig.Runtime);
        }
        ASSERT_EQ(rig.Instruction("op").Next, rig.At("next")) << "the instruction's bytes";

        const std::int32_t goes = rig.Execute(*object, "op");

        EXPECT_EQ(goes, row.Goes == "end" ? -1 : rig.At(row.Goes));
        if (row.Calls) {
            EXPECT_EQ(rig.Runtime.Calls, *row.Calls);
        }
        if (row.After) {
            row.After(*object, rig.Runtime);
        }
    }
}

// A live object of the type and instance in the arena, put into the stand-in's object list.
inline std::shared_ptr<ScriptObject> AddObject(ScriptRuntimeStandIn& runtime, const std::string& type,
                                               std::int32_t instance = 0, const std::string& arena = "ARENA1") {
    auto other = std::make_shared<ScriptObject>();
    other->TypeName = type;
    other->InstanceId = instance;
    other->Arena = arena;
    runtime.Objects.push_back(other);
    return other;
}

} // namespace Qor::Game::Scripts::TestRig
