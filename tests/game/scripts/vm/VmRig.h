#pragma once
// A virtual machine over a hand-assembled script and the runtime stand-in, for the VM tests.

#include "formats/scripts/ScriptDecoder.h"
#include "game/scripts/vm/ScriptVm.h"

#include "tools/authoring/levels/ScriptAssembler.h"
#include "fixtures/ScriptRuntimeStandIn.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Game::Scripts::TestRig {

using Authoring::ScriptAssembler;

struct VmRig {
    explicit VmRig(ScriptAssembler code, std::int32_t seed = 1)
        : Code(std::move(code)), Runtime(seed),
          Decoder(std::make_shared<Formats::Scripts::ScriptDecoder>(Code.Build())), Vm(Runtime, Decoder) {}

    std::int32_t At(const std::string& label) const { return Code.At(label); }
    // The decoded instruction at a label.
    const Formats::Scripts::Instruction& Instruction(const std::string& label) { return *Decoder->DecodeAt(At(label)); }
    // Executes the instruction at a label once.
    std::int32_t Execute(ScriptObject& object, const std::string& label) { return Vm.Execute(object, Instruction(label)); }
    // An object whose script starts at the label.
    ScriptObject ObjectAt(const std::string& label) const {
        ScriptObject object;
        object.Arena = "ARENA1";
        object.Restart = At(label);
        return object;
    }

    ScriptAssembler Code;
    Tests::ScriptRuntimeStandIn Runtime;
    std::shared_ptr<Formats::Scripts::ScriptDecoder> Decoder;
    ScriptVm Vm;
};

// Instructions the tests build scripts from.
inline ScriptAssembler& AddVar(ScriptAssembler& a, std::uint8_t scope, std::uint8_t index, float amount) {
    return a.Op(66).U8(scope).U8(index).F32(amount);
}
inline ScriptAssembler& SetVar(ScriptAssembler& a, std::uint8_t scope, std::uint8_t index, float value) {
    return a.Op(65).U8(scope).U8(index).F32(value);
}
// if_flag_clear on bit 31 of the object's own flags: a test that holds while that bit is clear;
// its action follows.
inline ScriptAssembler& Always(ScriptAssembler& a) {
    return a.Op(72).U8(2).U8(31);
}

} // namespace Qor::Game::Scripts::TestRig
