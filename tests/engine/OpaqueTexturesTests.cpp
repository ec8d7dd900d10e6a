// Which index textures count as holding no transparent texel, through writes, updates of the
// whole texture or of its top left part, and releases.

#include "engine/render/OpaqueTextures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

constexpr std::int32_t Id = 3;

struct Write {
    bool Update = false; // else the texture's creation
    std::int32_t Width = 4;
    std::int32_t Height = 4;
    bool Transparent = false; // one texel of the written bytes is index 0
};

struct OpaqueCase {
    std::string Name;
    std::vector<Write> Writes;
    bool Opaque;
};

std::vector<std::uint8_t> Indices(const Write& write) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(write.Width * write.Height), 7);
    if (write.Transparent)
        bytes.back() = 0;
    return bytes;
}

class OpaqueTexturesTests : public ::testing::TestWithParam<OpaqueCase> {};

TEST_P(OpaqueTexturesTests, ATextureIsOpaqueOnlyWhileNoWrittenTexelCanBeTransparent) {
    OpaqueTextures textures;
    for (const Write& write : GetParam().Writes) {
        if (write.Update)
            textures.Updated(Id, write.Width, write.Height, Indices(write));
        else
            textures.Written(Id, write.Width, write.Height, Indices(write));
    }
    EXPECT_EQ(textures.IsOpaque(Id), GetParam().Opaque);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OpaqueTexturesTests,
    ::testing::Values(OpaqueCase{"NeverWritten", {}, false}, OpaqueCase{"WrittenOpaque", {{}}, true},
                      OpaqueCase{"WrittenWithATransparentTexel", {{false, 4, 4, true}}, false},
                      OpaqueCase{"WholeUpdateAddsATransparentTexel", {{}, {true, 4, 4, true}}, false},
                      OpaqueCase{"WholeUpdatePaintsTheHolesOver", {{false, 4, 4, true}, {true, 4, 4, false}}, true},
                      OpaqueCase{"PartUpdateAddsATransparentTexel", {{}, {true, 2, 2, true}}, false},
                      OpaqueCase{"PartUpdateKeepsItOpaque", {{}, {true, 2, 2, false}}, true},
                      // The rest of the texture may still hold its transparent texel.
                      OpaqueCase{"PartUpdateLeavesTheRestUnknown", {{false, 4, 4, true}, {true, 4, 2, false}}, false},
                      // An update of a texture it never saw made (a palette's) proves nothing.
                      OpaqueCase{"UpdateOfAnUnknownTexture", {{true, 4, 4, false}}, false},
                      OpaqueCase{"RemadeWithATransparentTexel", {{}, {false, 4, 4, true}}, false}),
    [](const ::testing::TestParamInfo<OpaqueCase>& info) { return info.param.Name; });

TEST(OpaqueTexturesReleaseTests, ReleasedTexturesAreNoLongerOpaqueAndTheOnesBelowStay) {
    OpaqueTextures textures;
    const std::vector<std::uint8_t> opaque(16, 5);
    for (std::int32_t id = 0; id < 4; ++id)
        textures.Written(id, 4, 4, opaque);
    textures.ReleaseFrom(2);
    EXPECT_TRUE(textures.IsOpaque(1));
    EXPECT_FALSE(textures.IsOpaque(2));
    EXPECT_FALSE(textures.IsOpaque(3));
    textures.Clear();
    EXPECT_FALSE(textures.IsOpaque(0));
}

} // namespace
} // namespace Qor::Engine::Render
