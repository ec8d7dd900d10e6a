/*
 * Checks the files built into the program: lookup by name, the contents of the table, and the
 * interface of the compiled SPIR-V shaders. Reflect reads a module's words and gathers its entry
 * points, input locations and bound resources, which the last test compares with a list of
 * expectations. Those expectations also use the engine's own UniformBufferCount and
 * FragmentSamplerCount, so a shader and the counts stated for it cannot drift apart unnoticed. The
 * table test takes its programs from Programs::All, whereas the interface test covers the programs
 * in its own list.
 */
#include "engine/render/EmbeddedFiles.h"
#include "engine/render/PipelineKey.h"
#include "runtime/imaging/Png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Qor::Engine::Render {
namespace {

TEST(EmbeddedFilesTests, FindMatchesWholeNamesExactly) {
    auto icon = EmbeddedFiles::Find("icon.png");
    ASSERT_TRUE(icon);
    // Decoding shows that the whole file came through, not merely that the name was found.
    Qor::Formats::Png::Image image = Qor::Formats::Png::Decode(*icon);
    EXPECT_EQ(image.Width, 32);
    EXPECT_EQ(image.Height, 32);
    EXPECT_TRUE(EmbeddedFiles::Find("shaders/palette.vs.spv"));
    EXPECT_FALSE(EmbeddedFiles::Find("shaders/palette.vs.msl"));
    EXPECT_FALSE(EmbeddedFiles::Find("shaders/palette.vs.dxil"));
    EXPECT_FALSE(EmbeddedFiles::Find("Icon.png"));
    EXPECT_FALSE(EmbeddedFiles::Find("icon.pn"));
    EXPECT_FALSE(EmbeddedFiles::Find("icon.png "));
    EXPECT_FALSE(EmbeddedFiles::Find(""));
}

TEST(EmbeddedFilesTests, TableHoldsTheIconAndEveryProgramAsSpirV) {
    std::set<std::string> names;
    // The table has no stored length; an entry with a null name ends it.
    for (const EmbeddedFile* entry = EmbeddedFiles::Entries; entry->Name; ++entry) {
        // The second member of insert's result is false for a repeated name, so duplicates fail
        // here although the set would hide them.
        EXPECT_TRUE(names.insert(entry->Name).second) << entry->Name;
        EXPECT_GT(entry->Size, 0u) << entry->Name;
    }
    std::set<std::string> expected{"icon.png"};
    for (std::string_view program : Programs::All) {
        for (const char* stage : {".vs", ".ps"}) {
            expected.insert("shaders/" + std::string(program) + stage + ".spv");
        }
    }
    // Comparing whole sets catches a surplus file as well as a missing one.
    EXPECT_EQ(names, expected);
}

// What a SPIR-V module declares: its entry points and the set, binding and kind of each resource.
struct ModuleInterface {
    std::vector<std::pair<std::uint32_t, std::string>> EntryPoints; // execution model, name
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::string>> Resources;
    // Built-in inputs such as the vertex index carry no location and so do not appear here.
    std::set<std::uint32_t> InputLocations;
};

// Opcodes, decorations and storage classes as numbered by the SPIR-V specification.
constexpr std::uint32_t kSpirvMagic = 0x07230203;
constexpr std::uint32_t kOpEntryPoint = 15;
constexpr std::uint32_t kOpTypeImage = 25;
constexpr std::uint32_t kOpTypeSampledImage = 27;
constexpr std::uint32_t kOpTypeStruct = 30;
constexpr std::uint32_t kOpTypePointer = 32;
constexpr std::uint32_t kOpVariable = 59;
constexpr std::uint32_t kOpDecorate = 71;
constexpr std::uint32_t kDecorationLocation = 30;
constexpr std::uint32_t kDecorationBinding = 33;
constexpr std::uint32_t kDecorationDescriptorSet = 34;
constexpr std::uint32_t kStorageUniformConstant = 0;
constexpr std::uint32_t kStorageInput = 1;
constexpr std::uint32_t kStorageUniform = 2;

// Facts are collected by result id in one pass and joined afterwards, so the joining does not
// depend on the order of the instructions.
ModuleInterface Reflect(Qor::Formats::ByteSpan bytes) {
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    EXPECT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], kSpirvMagic);
    std::map<std::uint32_t, std::uint32_t> sets, bindings, locations, pointee, typeOp;
    struct Variable {
        std::uint32_t Id, Type, Storage;
    };
    std::vector<Variable> variables;
    ModuleInterface module;
    // The first five words are the module header; instructions start after it.
    for (std::size_t i = 5; i < words.size();) {
        // The high half of an instruction's first word is its length in words, that word included,
        // and the low half is the opcode: 0x0004003B is a 4-word instruction with opcode 59, a
        // variable.
        std::uint32_t count = words[i] >> 16;
        std::uint32_t op = words[i] & 0xFFFF;
        // A length of zero would keep the loop on the same word for ever, and one past the end
        // would read outside the module.
        if (count == 0 || i + count > words.size()) {
            ADD_FAILURE() << "bad instruction at word " << i;
            break;
        }
        const std::uint32_t* w = &words[i];
        if (op == kOpEntryPoint) {
            // Word 2 is the function's id; the name starts at word 3 as a zero-terminated string.
            module.EntryPoints.emplace_back(w[1], std::string(reinterpret_cast<const char*>(&w[3])));
        } else if (op == kOpDecorate && count >= 4) {
            // Word 1 is the decorated id, word 2 the decoration and word 3 its value. Decorations
            // without a value have just three words, hence the length check.
            if (w[2] == kDecorationDescriptorSet) sets[w[1]] = w[3];
            if (w[2] == kDecorationBinding) bindings[w[1]] = w[3];
            if (w[2] == kDecorationLocation) locations[w[1]] = w[3];
        } else if (op == kOpTypePointer) {
            pointee[w[1]] = w[3];
        } else if (op == kOpTypeImage || op == kOpTypeSampledImage || op == kOpTypeStruct) {
            typeOp[w[1]] = op;
        } else if (op == kOpVariable) {
            // The instruction puts the type before the result id, the struct the other way round.
            variables.push_back({w[2], w[1], w[3]});
        }
        i += count;
    }
    for (const Variable& v : variables) {
        if (v.Storage == kStorageInput && locations.count(v.Id)) {
            module.InputLocations.insert(locations[v.Id]);
        }
        // Stage inputs and outputs belong to no descriptor set and are not resources.
        if (!sets.count(v.Id)) {
            continue;
        }
        // A variable's type is a pointer, so the lookup goes through the pointee to the real type.
        // An id that was not recorded yields 0 and ends as "other", which no expectation contains.
        std::uint32_t op = typeOp[pointee[v.Type]];
        std::string kind = v.Storage == kStorageUniform && op == kOpTypeStruct               ? "uniform buffer"
                           : v.Storage == kStorageUniformConstant && op == kOpTypeSampledImage ? "sampler"
                                                                                               : "other";
        module.Resources.emplace(sets[v.Id], bindings[v.Id], kind);
    }
    return module;
}

using Resources = std::set<std::tuple<std::uint32_t, std::uint32_t, std::string>>;

Resources Samplers(const std::vector<std::uint32_t>& bindings) {
    Resources resources;
    for (std::uint32_t b : bindings) {
        // SDL's GPU layout for SPIR-V puts vertex uniforms in set 1, fragment samplers in set 2
        // and fragment uniforms in set 3.
        resources.emplace(2, b, "sampler");
    }
    return resources;
}

TEST(EmbeddedFilesTests, ProgramsFollowTheGpuResourceLayout) {
    struct Expected {
        std::string Program;
        std::set<std::uint32_t> VertexInputs;
        bool VertexUniforms;
        std::vector<std::uint32_t> SamplerBindings;
    };
    const std::vector<Expected> programs{
        {"palette", {0, 1, 2}, true, {0, 1}},  {"mirror", {0}, true, {0, 1}},  {"sky", {}, true, {0, 1}},
        {"palette_opaque", {0, 1, 2}, true, {0, 1}}, {"palette_white", {0, 1}, true, {0, 1}},
        {"depth", {0, 1}, true, {0}},          {"enhanced", {0, 1}, true, {0, 1, 2, 3}},
        {"gamma", {}, false, {0}},             {"stereo", {}, false, {0, 1}},  {"occlusion", {}, false, {1}},
        {"post", {}, false, {0, 1, 2}},
    };
    for (const Expected& p : programs) {
        SCOPED_TRACE(p.Program);
        auto vs = EmbeddedFiles::Find("shaders/" + p.Program + ".vs.spv");
        auto ps = EmbeddedFiles::Find("shaders/" + p.Program + ".ps.spv");
        ASSERT_TRUE(vs && ps);
        ModuleInterface vertex = Reflect(*vs);
        ModuleInterface pixel = Reflect(*ps);
        // Execution model 0 is the vertex stage and 4 the fragment stage.
        EXPECT_EQ(vertex.EntryPoints, (std::vector<std::pair<std::uint32_t, std::string>>{{0, "vs_main"}}));
        EXPECT_EQ(pixel.EntryPoints, (std::vector<std::pair<std::uint32_t, std::string>>{{4, "ps_main"}}));
        EXPECT_EQ(vertex.InputLocations, p.VertexInputs);
        Resources vertexResources;
        if (p.VertexUniforms) {
            vertexResources.emplace(1, 0, "uniform buffer");
        }
        EXPECT_EQ(vertex.Resources, vertexResources);
        Resources pixelResources = Samplers(p.SamplerBindings);
        std::int32_t uniformBuffers = UniformBufferCount(p.Program + ".ps");
        for (std::int32_t b = 0; b < uniformBuffers; ++b) {
            pixelResources.emplace(3, static_cast<std::uint32_t>(b), "uniform buffer");
        }
        EXPECT_EQ(pixel.Resources, pixelResources);
        // Every sampler binding lies within the count the shader is created with.
        for (std::uint32_t b : p.SamplerBindings) {
            // Bindings may have gaps: occlusion uses binding 1 alone, so its count must be at
            // least 2 although it has one sampler.
            EXPECT_LT(static_cast<std::int32_t>(b), FragmentSamplerCount(p.Program));
        }
    }
}

} // namespace
} // namespace Qor::Engine::Render
