/*
 * Checks how a triangle's material index becomes a render material, and what reaches the render
 * target on the way. A negative index is a colour code and an index from zero up picks a name,
 * which is looked up in the archives as a texture or an alias, or read as a PEN_ number.
 * ResolverFixture supplies two small archives, a palette and special colours, and its recording
 * target keeps uploads in order so that tests can count them. Textures and palettes are uploaded
 * on first use and reused afterwards, so the order of Resolve calls within a test decides the ids
 * and counts it expects.
 */
#include "game/level/MaterialResolver.h"

#include "formats/data/QorData.h"
#include "game/level/LevelData.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/RecordingRenderTarget.h"
#include "fixtures/TempFolder.h"
#include "game/mods/ModFixtures.h"

#include "../flow/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Engine::Render::Colour;
using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Shading;
using Names = std::vector<std::string>;

// Frames are stored one after another in a single pixel buffer, so a 2 x 2 texture of three frames
// holds 12 index bytes, all 3 here.
std::shared_ptr<const Formats::Texture> MakeTexture(const std::string& name, std::int32_t width,
                                                    std::int32_t height, std::int32_t frames) {
    auto texture = std::make_shared<Formats::Texture>();
    texture->Name = name;
    texture->Width = width;
    texture->Height = height;
    texture->FrameCount = frames;
    texture->Pixels.assign(static_cast<std::size_t>(width * height * frames), 3);
    return texture;
}

// Makes each entry tell its own number: entry i is red i, green 255 - i, blue the seed, and
// opaque. With seed 9, entry 5 is (5, 250, 9, 255). Two seeds give palettes that differ only in
// blue.
std::shared_ptr<Formats::Palette> Ramp(std::uint8_t seed) {
    auto palette = std::make_shared<Formats::Palette>();
    for (std::size_t i = 0; i < Formats::Palette::EntryCount; ++i) {
        palette->Colours[i * 4] = static_cast<std::uint8_t>(i);
        palette->Colours[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        palette->Colours[i * 4 + 2] = seed;
        palette->Colours[i * 4 + 3] = 255;
    }
    return palette;
}

// The four colours answer to the codes -1024 to -1027 in this order. The last one divides evenly
// by 255, so 51, 102, 153 and 204 become 0.2, 0.4, 0.6 and 0.8.
std::shared_ptr<Formats::Dti> Description() {
    auto dti = std::make_shared<Formats::Dti>();
    dti->SpecialColours = {{255, 0, 0, 128}, {0, 255, 0, 64}, {0, 0, 255, 32}, {51, 102, 153, 204}};
    return dti;
}

// First archive: an alias "BRICK" = 7 and a texture "STONE"; second: a texture "BRICK" (animated)
// and an alias "GLASS" = 1025.
struct ResolverFixture {
    // The archives are filled in the body, after the member initialisers have made Stone and
    // Brick. ODD is an alias whose number falls between the valid code ranges, for the case where
    // a known name still gives no material.
    explicit ResolverFixture(Shading look = Shading::Original,
                             std::shared_ptr<const Formats::Dti> description = Description(),
                             std::shared_ptr<const Mods::ModImages> images = nullptr)
        : Resolver(Target, std::move(description), look, std::move(images)) {
        auto first = std::make_shared<Formats::TextureArchive>();
        first->Aliases.Add("BRICK", 7);
        first->Textures.Add("STONE", Stone);
        auto second = std::make_shared<Formats::TextureArchive>();
        second->Textures.Add("BRICK", Brick);
        second->Aliases.Add("GLASS", 1025);
        second->Aliases.Add("ODD", 300);
        Archives = {first, second};
    }

    // Resolves against the fixture's own palette and archives. Tests that need another palette
    // call Resolver.Resolve directly.
    std::optional<ResolvedMaterial> Resolve(std::int32_t index, const Names& names = {},
                                            DrawKind kind = DrawKind::Solid) {
        return Resolver.Resolve(index, names, *Palette, Archives, kind);
    }

    // Target is declared before Resolver because the constructor passes it on; members are built
    // in declaration order and destroyed in reverse, so the target also outlives the resolver.
    Tests::RecordingRenderTarget Target;
    std::shared_ptr<const Formats::Texture> Stone = MakeTexture("STONE", 4, 2, 1);
    std::shared_ptr<const Formats::Texture> Brick = MakeTexture("BRICK", 2, 2, 3);
    std::shared_ptr<Formats::Palette> Palette = Ramp(9);
    TextureArchives Archives;
    MaterialResolver Resolver;
};

// Entry 5 of Ramp(9) as fractions of 255. It must change together with the fixture's seed.
Material Colour5() {
    Material material;
    material.Tint = {5 / 255.0f, 250 / 255.0f, 9 / 255.0f, 1};
    return material;
}

// Special colours come out blended whatever draw kind was asked for, since their alpha is below
// one.
Material Special(const Colour& tint) {
    Material material;
    material.Tint = tint;
    material.Kind = DrawKind::Blended;
    return material;
}

// The codes -990 to -1010 give mirror materials with a row shift of (1000 + index) * 8: -990 gives
// 80, -1000 gives 0 and -1010 gives -80.
Material Shade(float shift) {
    Material material;
    material.Kind = DrawKind::Mirror;
    material.RowShift = shift;
    return material;
}

TEST(MaterialResolverTests, CodesAndNamesGiveTheirColourMaterials) {
    struct Case {
        std::int32_t Index;
        std::vector<std::string> Names;
        std::optional<Material> Expected;
    };
    const Material special1 = Special({1, 0, 0, 128 / 255.0f});
    const Material special2 = Special({0, 1, 0, 64 / 255.0f});
    Material colour12 = Colour5();
    colour12.Tint = {12 / 255.0f, 243 / 255.0f, 9 / 255.0f, 1};
    Material colour7 = colour12;
    colour7.Tint = {7 / 255.0f, 248 / 255.0f, 9 / 255.0f, 1};
    // A name's number is the code without its sign, so PEN_5 equals -5 and the alias 1025 equals
    // -1025. The rejected codes sit just outside the ranges: -256 after the palette colours, -989
    // and -1011 around the shades, -1028 after the four special colours. The lowest 32-bit value
    // is listed because its negation does not fit in an std::int32_t.
    const std::vector<Case> cases = {
        {-5, {}, Colour5()},
        {0, {"PEN_5"}, Colour5()},
        {-1024, {}, special1},
        {-1025, {}, special2},
        {-1027, {}, Special({0.2f, 0.4f, 0.6f, 0.8f})},
        {-990, {}, Shade(80)},
        {-1000, {}, Shade(0)},
        {-1010, {}, Shade(-80)},
        {0, {"PEN_12"}, colour12},
        {0, {"PEN_1024"}, special1},
        {0, {"GLASS"}, special2},     // an alias of the second archive
        {0, {"PEN_"}, std::nullopt},
        {0, {"PEN_AB"}, std::nullopt},
        {0, {"PEN_256"}, std::nullopt},
        {0, {"ODD"}, std::nullopt},   // an alias whose number is no code
        {0, {"PAPER"}, std::nullopt}, // known nowhere
        {-256, {}, std::nullopt},
        {-1028, {}, std::nullopt},
        {-989, {}, std::nullopt},
        {-1011, {}, std::nullopt},
        {1, {"PEN_5"}, std::nullopt}, // past the end of the names
        {-0x7fffffff, {}, std::nullopt},
        {std::numeric_limits<std::int32_t>::min(), {}, std::nullopt},
    };
    ResolverFixture fixture;
    fixture.Resolver.Resolve(0, {"PEN_7"}, *fixture.Palette, fixture.Archives, DrawKind::Solid);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Index << " " << (c.Names.empty() ? "" : c.Names[0]));
        std::optional<ResolvedMaterial> resolved = fixture.Resolve(c.Index, c.Names);
        // Must stop the test on a mismatch, because the comparison below dereferences the expected
        // material whenever something was resolved.
        ASSERT_EQ(resolved.has_value(), c.Expected.has_value());
        // CanResolve has to give the same answer as Resolve for each case, including the refusals.
        EXPECT_EQ(fixture.Resolver.CanResolve(c.Index, c.Names, fixture.Archives), c.Expected.has_value());
        if (resolved) {
            EXPECT_EQ(resolved->Material, *c.Expected);
            EXPECT_EQ(resolved->Texture, nullptr);
        }
    }
    EXPECT_EQ(fixture.Target.TextureCount(), 0); // colours upload nothing
}

// Enhanced shading is applied according to the kind the material ends up with, not the kind asked
// for.
TEST(MaterialResolverTests, ShadingFollowsTheLookOnlyForSolidAndDoubleSided) {
    ResolverFixture fixture(Shading::Enhanced);
    EXPECT_EQ(fixture.Resolve(-5, {}, DrawKind::Solid)->Material.Shading, 1);
    EXPECT_EQ(fixture.Resolve(-5, {}, DrawKind::DoubleSided)->Material.Shading, 1);
    EXPECT_EQ(fixture.Resolve(-5, {}, DrawKind::OnTop)->Material.Shading, 0);
    EXPECT_EQ(fixture.Resolve(-5, {}, DrawKind::OnTop)->Material.Kind, DrawKind::OnTop);
    // Solid was requested, but a special colour turns into a blended material and so stays
    // unshaded. The shade code on the next line turns into a mirror for the same result.
    EXPECT_EQ(fixture.Resolve(-1024, {}, DrawKind::Solid)->Material.Shading, 0);
    EXPECT_EQ(fixture.Resolve(-995, {}, DrawKind::Solid)->Material.Shading, 0);
    EXPECT_EQ(fixture.Resolver.RgbaMaterial({1, 0, 0, 1}, DrawKind::Solid).Shading, 1);
    EXPECT_EQ(fixture.Resolver.RgbaMaterial({1, 0, 0, 1}, DrawKind::Blended).Shading, 0);
}

// Textures in all archives are tried before aliases. If the archives were searched one at a time,
// BRICK would stop at the alias 7 in the first and become a plain palette colour without a
// texture.
TEST(MaterialResolverTests, ATextureInALaterArchiveWinsOverAnAliasInAnEarlierOne) {
    ResolverFixture fixture;
    std::optional<ResolvedMaterial> brick = fixture.Resolve(0, {"BRICK"}, DrawKind::DoubleSided);
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->Texture, fixture.Brick);
    Material expected;
    expected.Texture = 0; // the index texture first, then the palette
    expected.Palette = 1;
    expected.Frames = 3;
    expected.Kind = DrawKind::DoubleSided;
    EXPECT_EQ(brick->Material, expected);
    ASSERT_EQ(fixture.Target.IndexTextures.size(), 1u);
    EXPECT_EQ(fixture.Target.IndexTextures[0].Width, 2);
    // Three frames of 2 rows make one texture 6 rows high, and the frame count in the material
    // tells the frames apart.
    EXPECT_EQ(fixture.Target.IndexTextures[0].Height, 6); // frames stacked
    EXPECT_EQ(fixture.Target.IndexTextures[0].Indices, fixture.Brick->Pixels);
    ASSERT_EQ(fixture.Target.PaletteTextures.size(), 1u);
    EXPECT_TRUE(std::equal(fixture.Palette->Colours.begin(), fixture.Palette->Colours.end(),
                           fixture.Target.PaletteTextures[0].begin()));
    // Layers are reserved once for the new texture and palette pair, with the finished material.
    ASSERT_EQ(fixture.Target.ReservedLayers.size(), 1u);
    EXPECT_EQ(fixture.Target.ReservedLayers[0], expected);
    EXPECT_TRUE(fixture.Resolver.CanResolve(0, {"BRICK"}, fixture.Archives));
}

// Pixels are uploaded as palette indices and coloured by a separate palette texture, so a second
// palette costs only another palette upload. The two materials share the Texture id and differ in
// Palette.
TEST(MaterialResolverTests, OneTextureUnderTwoPalettesIsOneIndexTextureAndTwoPaletteTextures) {
    ResolverFixture fixture;
    const auto other = Ramp(200);
    const Material first = fixture.Resolve(0, {"STONE"})->Material;
    const Material again = fixture.Resolve(0, {"STONE"})->Material;
    const Material second = fixture.Resolver.Resolve(0, {"STONE"}, *other, fixture.Archives, DrawKind::Solid)->Material;
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.Texture, second.Texture);
    EXPECT_NE(first.Palette, second.Palette);
    EXPECT_EQ(fixture.Target.IndexTextures.size(), 1u);
    EXPECT_EQ(fixture.Target.PaletteTextures.size(), 2u);
    EXPECT_EQ(fixture.Resolver.TextureLayers.size(), 1u);
    EXPECT_EQ(fixture.Resolver.PaletteTextures.size(), 2u);
}

// AdoptCopy ties a changed copy to the texture id of its original, so materials already handed out
// show the copy's pixels after Reupload without being resolved again.
TEST(MaterialResolverTests, ReuploadSendsTheCurrentPixelsAndAStampedCopyWritesTheOriginal) {
    ResolverFixture fixture;
    auto loose = MakeTexture("LOOSE", 1, 1, 1);
    fixture.Resolver.Reupload(*loose); // never uploaded: nothing
    EXPECT_TRUE(fixture.Target.IndexUpdates.empty());

    const std::int32_t stone = fixture.Resolve(0, {"STONE"})->Material.Texture;
    auto copy = std::make_shared<Formats::Texture>(*fixture.Stone);
    // The other pixels are all 3, so a single 99 shows whether the update carried the copy's
    // pixels or the original's.
    copy->Pixels[0] = 99;
    fixture.Resolver.AdoptCopy(*copy, *fixture.Stone);
    EXPECT_EQ(fixture.Resolver.TextureLayer(*copy), stone);
    fixture.Resolver.Reupload(*copy);
    ASSERT_EQ(fixture.Target.IndexUpdates.size(), 1u);
    EXPECT_EQ(fixture.Target.IndexUpdates[0].Id, stone);
    EXPECT_EQ(fixture.Target.IndexUpdates[0].Width, 4);
    EXPECT_EQ(fixture.Target.IndexUpdates[0].Height, 2);
    EXPECT_EQ(fixture.Target.IndexUpdates[0].Indices, copy->Pixels);
    EXPECT_EQ(fixture.Target.IndexTextures.size(), 1u); // the copy made no texture of its own

    // A copy stamped before its original was ever drawn uploads the original once.
    auto brickCopy = std::make_shared<Formats::Texture>(*fixture.Brick);
    fixture.Resolver.AdoptCopy(*brickCopy, *fixture.Brick);
    EXPECT_EQ(fixture.Resolve(0, {"BRICK"})->Material.Texture, fixture.Resolver.TextureLayer(*brickCopy));
    // One for STONE and one for BRICK; resolving BRICK after the adoption finds the upload that
    // AdoptCopy made.
    EXPECT_EQ(fixture.Target.IndexTextures.size(), 2u);
}

// The counts depend on the order of the calls: the refused cases come first, while Replaced() is
// still empty, and BRICK is resolved afterwards.
TEST(MaterialResolverTests, ModImagesAreAskedOnceUnderTheEnhancedLookForSolidAndDoubleSidedOnly) {
    Tests::TempFolder folder;
    // BRICK has three frames of 2 x 2: the mod's 8 x 12 picture stacks three frames of 8 x 4.
    const auto images =
        Tests::FolderModImages(folder / "mod", {"textures/BRICK.png=8x12:ff000080", "textures/STONE.png=2x2:00ff00ff"});
    {
        // The original look leaves the mod's pictures alone even for a solid texture that has one.
        ResolverFixture original(Shading::Original, Description(), images);
        original.Resolve(0, {"STONE"});
        EXPECT_TRUE(images->Replaced().empty());
        EXPECT_EQ(original.Resolver.ModImagesApplied, 0);
        EXPECT_TRUE(original.Target.ArrayImages.empty());
    }
    ResolverFixture fixture(Shading::Enhanced, Description(), images);
    // Under the enhanced look a blended draw still does not ask for a picture, so STONE never
    // appears in Replaced().
    fixture.Resolve(0, {"STONE"}, DrawKind::Blended);
    EXPECT_TRUE(images->Replaced().empty());

    const Material brick = fixture.Resolve(0, {"BRICK"})->Material;
    fixture.Resolve(0, {"BRICK"}, DrawKind::DoubleSided); // same texture and palette: not asked again
    ASSERT_EQ(fixture.Target.ArrayImages.size(), 1u);
    EXPECT_EQ(fixture.Target.ArrayImages[0].Material, brick);
    EXPECT_EQ(fixture.Target.ArrayImages[0].Width, 8);
    // The picture's 12 rows are split over BRICK's three frames, 4 rows each. Its size need not
    // match the game's 2 x 2 frames.
    EXPECT_EQ(fixture.Target.ArrayImages[0].LayerHeight, 4);
    // The whole stack is handed over at once, 384 bytes at four per pixel.
    EXPECT_EQ(fixture.Target.ArrayImages[0].Bytes, 8u * 12u * 4u);
    EXPECT_EQ(fixture.Resolver.ModImagesApplied, 1);
    EXPECT_EQ(images->Replaced(), Names{"BRICK"});

    // Under another palette the texture is offered again.
    fixture.Resolver.Resolve(0, {"BRICK"}, *Ramp(1), fixture.Archives, DrawKind::Solid);
    // The replacement belongs to a texture and palette pair, so a new palette makes a new pair and
    // the picture is applied a second time.
    EXPECT_EQ(fixture.Target.ArrayImages.size(), 2u);
    EXPECT_EQ(fixture.Resolver.ModImagesApplied, 2);
}

// 10 rows over 3 frames leave one row over, so no frame height fits. The picture is dropped with a
// message on the error output, and the material itself is still resolved.
TEST(MaterialResolverTests, AModPictureWhoseRowsTheFramesDoNotDivideIsNotHandedOn) {
    Tests::TempFolder folder;
    const auto images = Tests::FolderModImages(folder / "mod", {"textures/BRICK.png=8x10:ff0000ff"});
    // Has to exist before Resolve, because the message is written during that call.
    Tests::ScopedConsoleCapture console;
    ResolverFixture fixture(Shading::Enhanced, Description(), images);
    fixture.Resolve(0, {"BRICK"});
    EXPECT_TRUE(fixture.Target.ArrayImages.empty());
    EXPECT_EQ(fixture.Resolver.ModImagesApplied, 0);
    EXPECT_NE(console.Error().find("10 rows aren't 3 frames"), std::string::npos) << console.Error();
}

// Special colours come from the description, so an empty one and a missing one both refuse their
// codes. Palette colours such as -5 do not need it and still resolve.
TEST(MaterialResolverTests, AnEmptyDescriptionHasNoSpecialColours) {
    ResolverFixture fixture(Shading::Original, std::make_shared<Formats::Dti>());
    EXPECT_FALSE(fixture.Resolve(-1024));
    EXPECT_FALSE(fixture.Resolver.CanResolve(-1024, {}, fixture.Archives));
    EXPECT_TRUE(fixture.Resolve(-5));
    ResolverFixture none(Shading::Original, nullptr);
    EXPECT_FALSE(none.Resolve(-1025));
}

TEST(MaterialResolverTests, ImageMaterialShowsTheImageUnderTheWhitePalette) {
    ResolverFixture fixture(Shading::Enhanced);
    // 2 x 4 pixels at four bytes each make the 32 bytes. Split into two frames, each layer is 2
    // rows high, as checked below.
    const Engine::Render::ReplacementImage image{2, 4, Formats::ByteVector(32, 7)};
    const Material first = fixture.Resolver.ImageMaterial(image, DrawKind::Solid, 2);
    const Material second = fixture.Resolver.ImageMaterial(image, DrawKind::Blended);
    EXPECT_NE(first.Texture, second.Texture); // a new index texture each time
    EXPECT_EQ(first.Palette, second.Palette); // one white palette texture
    EXPECT_EQ(first.Frames, 2);
    EXPECT_EQ(first.Shading, 1);
    EXPECT_EQ(second.Shading, 0);
    ASSERT_EQ(fixture.Target.IndexTextures.size(), 2u);
    // The index texture is only a one-pixel carrier that gives the image an id of its own; the
    // picture itself travels as an array image.
    EXPECT_EQ(fixture.Target.IndexTextures[0].Indices, Formats::ByteVector{1});
    ASSERT_EQ(fixture.Target.PaletteTextures.size(), 1u);
    // 256 entries of four bytes, all 255, so whichever index is looked up comes out as opaque
    // white.
    EXPECT_EQ(fixture.Target.PaletteTextures[0], Formats::ByteVector(1024, 255));
    ASSERT_EQ(fixture.Target.ArrayImages.size(), 2u);
    EXPECT_EQ(fixture.Target.ArrayImages[0].LayerHeight, 2);
    EXPECT_EQ(fixture.Target.ArrayImages[0].Bytes, 32u);
    EXPECT_EQ(fixture.Target.ReservedLayers.size(), 2u);
}

// Preloading moves the uploads ahead of drawing. It must reach the same textures and palettes that
// Resolve would ask for, otherwise the first draw would still upload something.
TEST(MaterialResolverTests, PreloadLevelUploadsEveryTextureAndArenaPaletteOnce) {
    Tests::DataFolderBuilder builder;
    builder.Level(Tests::DataFolderBuilder::TinyLevel());
    LevelData level(Formats::QorData(builder.Root()), 3);
    Tests::RecordingRenderTarget target;
    MaterialResolver resolver(target, level.Dti, Shading::Original, nullptr);
    resolver.PreloadLevel(level);
    // FLOOR, GRASS and WALL; the level palette and one palette per arena of HALL, YARD, CAVE and
    // the collision arena CHALL.
    EXPECT_EQ(target.IndexTextures.size(), 3u);
    EXPECT_EQ(resolver.PaletteTextures.size(), 1u + 4u);
    // Three index textures and five palettes, eight uploads in all. Both the second preload and
    // the later Resolve must leave this sum unchanged.
    const std::size_t made = target.IndexTextures.size() + target.PaletteTextures.size();
    resolver.PreloadLevel(level);
    EXPECT_EQ(target.IndexTextures.size() + target.PaletteTextures.size(), made);
    // Drawing afterwards uploads nothing more.
    const auto& hall = level.Arenas[0];
    ASSERT_TRUE(resolver.Resolve(0, hall->Materials, *level.PaletteFor(*hall), level.TextureArchivesFor(*hall),
                                 DrawKind::Solid));
    EXPECT_EQ(target.IndexTextures.size() + target.PaletteTextures.size(), made);
}

} // namespace
} // namespace Qor::Game::Level
