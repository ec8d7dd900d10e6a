// The heads view over a recording render target: how the head model becomes one mesh of batches
// (materials, texture coordinates, uploads), where the heads stand and how they spin, and what a
// frame queues into its overlay layer.

#include "game/menu/HeadsView.h"

#include "formats/data/QorData.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/views/CameraView.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/RecordingRenderTarget.h"
#include "fixtures/StatsFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Render::Colour;
using Engine::Render::Material;
using Engine::Render::Rect;

// Colour 40 of the head palette, as the palette callback of the tests leaves it.
constexpr std::uint8_t MenuColour40[3] = {10, 220, 60};

class HeadsViewTests : public ::testing::Test {
protected:
    void SetUp() override { data.File("misc/Stats.mti", Tests::StatsTextures()); }

    std::unique_ptr<HeadsView> Make(const Authoring::Bytes& archive = Tests::StatsArchive()) {
        const auto bni = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(archive));
        const Formats::QorData folder(data.Root());
        return std::make_unique<HeadsView>(target, *bni, Filter(), folder);
    }

    // Stands in for the statistics screen's palette merge: the menu's colour 40 over the head's.
    HeadsView::PaletteFilter Filter() {
        return [this](Formats::ByteSpan rgb) {
            filtered.assign(rgb.begin(), rgb.end());
            Formats::ByteVector merged(rgb.begin(), rgb.end());
            std::copy(std::begin(MenuColour40), std::end(MenuColour40), merged.begin() + 40 * 3);
            return merged;
        };
    }

    static Colour Colour255(const std::uint8_t* rgb) { return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1}; }

    Tests::DataFolderBuilder data;
    Tests::RecordingRenderTarget target;
    Formats::ByteVector filtered;
};

TEST_F(HeadsViewTests, TheModelBecomesOneMeshOfBatchesInOrderOfFirstUse) {
    const auto view = Make();
    // The palette callback saw exactly the 768 bytes of "PAL"; its result is the head palette.
    EXPECT_EQ(filtered, Tests::HeadPaletteRgb());
    ASSERT_EQ(target.PaletteTextures.size(), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(target.PaletteTextures[0].begin() + 160, target.PaletteTextures[0].begin() + 164),
              (std::vector<std::uint8_t>{10, 220, 60, 255}));

    // One index texture for the two textured faces: 8 wide, both 4-texel frames stacked.
    ASSERT_EQ(target.IndexTextures.size(), 1u);
    EXPECT_EQ(target.IndexTextures[0].Width, Tests::HeadTextureWidth);
    EXPECT_EQ(target.IndexTextures[0].Height, Tests::HeadTextureHeight * Tests::HeadTextureFrames);
    const std::int32_t textureId = 1; // after the palette texture

    Material textured;
    textured.Texture = textureId;
    textured.Palette = 0;
    textured.Tint = {1, 1, 1, 1};
    textured.Frames = Tests::HeadTextureFrames;
    Material flat;
    flat.Tint = Colour255(MenuColour40);
    const std::uint8_t alias[3] = {Tests::HeadAliasColour, 255 - Tests::HeadAliasColour, Tests::HeadAliasColour ^ 0x5A};
    Material teal;
    teal.Tint = Colour255(alias);
    // Faces of a name in neither table, of a texture without texels, of an alias past the
    // palette and of an index past the names are left out.
    const std::vector<HeadsView::Item> expected = {{0, 6, textured}, {6, 6, flat}, {12, 6, teal}};
    EXPECT_EQ(view->Items(), expected);

    ASSERT_EQ(target.Buffers.size(), 1u);
    EXPECT_EQ(view->Mesh(), 0);
    const std::vector<Engine::Render::Vertex>& vertices = target.Buffers[0].Vertices;
    ASSERT_EQ(vertices.size(), 18u);
    for (const Engine::Render::Vertex& v : vertices) {
        EXPECT_EQ((std::vector<std::uint8_t>{v.R, v.G, v.B, v.A}), (std::vector<std::uint8_t>(4, 255)));
    }
    // Texel coordinates divided by the texture's size (8 x 4, not the stacked height); colours
    // take none.
    const float expectedUv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].U, expectedUv[i][0]) << i;
        EXPECT_FLOAT_EQ(vertices[i].V, expectedUv[i][1]) << i;
        EXPECT_EQ(vertices[6 + i].U, 0.0f);
        EXPECT_EQ(vertices[6 + i].V, 0.0f);
    }
    // Positions are the part's vertices: the first textured corner is the band's top left.
    EXPECT_EQ((Vector3{vertices[0].X, vertices[0].Y, vertices[0].Z}), (Vector3{-1, 0, 1.5f}));
    EXPECT_EQ((Vector3{vertices[6].X, vertices[6].Y, vertices[6].Z}), (Vector3{-1, 0, 0.5f}));
}

TEST_F(HeadsViewTests, ViewsWithoutAHeadDrawNothing) {
    Authoring::ModelFixture unresolved = Tests::HeadModel();
    for (Authoring::TriangleFixture& triangle : unresolved.Parts[0].Triangles) {
        triangle.Material = Tests::HeadUnknownMaterial;
    }
    struct Case {
        const char* What;
        Authoring::Bytes Archive;
        std::size_t Textures; // uploads, the palette texture included
    };
    const Case cases[] = {
        {"no XGHEAD", Authoring::BniFile({{"PAL", Tests::HeadPaletteRgb()}}), 0},
        {"no PAL", Authoring::BniFile({{"XGHEAD", Authoring::ModelBytes(Tests::HeadModel())}}), 0},
        {"no face resolves", Tests::StatsArchive(unresolved), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        target = Tests::RecordingRenderTarget();
        const auto view = Make(c.Archive);
        EXPECT_EQ(view->Mesh(), -1);
        EXPECT_TRUE(view->Items().empty());
        EXPECT_TRUE(target.Buffers.empty());
        EXPECT_EQ(static_cast<std::size_t>(target.TextureCount()), c.Textures);
        view->Draw(3, 3, {0, 0, 480, 360});
        EXPECT_TRUE(target.LayerPushes.empty());
        EXPECT_TRUE(target.Queue.Layers().empty());
    }
}

TEST_F(HeadsViewTests, BadFilesGiveTheirReadersExceptions) {
    Tests::DataFolderBuilder empty;
    const auto bni = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::StatsArchive()));
    const Formats::QorData noTextures(empty.Root());
    EXPECT_THROW(HeadsView(target, *bni, Filter(), noTextures), Qor::FileNotFoundException);

    // A palette entry with fewer than 768 bytes before the archive's end.
    Authoring::Bytes shortPalette = Authoring::BniFile({{"XGHEAD", Authoring::ModelBytes(Tests::HeadModel())},
                                                {"PAL", Authoring::Bytes(700, 1)}});
    EXPECT_THROW(Make(shortPalette), std::out_of_range);
}

TEST_F(HeadsViewTests, HeadsStandInOneOrTwoRows) {
    struct Case {
        std::int32_t Shown;
        std::int32_t Total;
        std::vector<Vector3> Positions;
    };
    const Case cases[] = {
        {3, 3, {{-5, 8, -3}, {0, 8, -3}, {5, 8, -3}}},
        {4, 4, {{-6, 8, -3}, {-2, 8, -3}, {2, 8, -3}, {6, 8, -3}}},
        // Four to a row; the second row of three spreads on its own.
        {7, 7,
         {{-6, 8, -3}, {-2, 8, -3}, {2, 8, -3}, {6, 8, -3}, {-5, 8, -4.5f}, {0, 8, -4.5f}, {5, 8, -4.5f}}},
        // Fewer shown than counted: the rows are cut for the total, the shown heads spread.
        {2, 7, {{-10.0f / 3, 8, -3}, {10.0f / 3, 8, -3}}},
        {5, 7, {{-6, 8, -3}, {-2, 8, -3}, {2, 8, -3}, {6, 8, -3}, {0, 8, -4.5f}}},
        {0, 7, {}},
        {3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Shown << " of " << c.Total);
        const std::vector<Vector3> positions = HeadsView::Positions(c.Shown, c.Total);
        ASSERT_EQ(positions.size(), c.Positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EXPECT_NEAR(positions[i].X, c.Positions[i].X, 1e-5f) << i;
            EXPECT_EQ(positions[i].Y, c.Positions[i].Y) << i;
            EXPECT_EQ(positions[i].Z, c.Positions[i].Z) << i;
        }
    }
    // Past 16 the rows hold 8 and no more than 16 heads stand.
    const std::vector<Vector3> many = HeadsView::Positions(40, 40);
    ASSERT_EQ(many.size(), 16u);
    EXPECT_NEAR(many[0].X, 20.0f / 9 - 10, 1e-5f);
    EXPECT_EQ(many[15].Z, -4.5f);
}

TEST_F(HeadsViewTests, OnlyTheShownHeadsSpin) {
    const auto view = Make();
    view->Spin(3, 0.5f);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(view->Angles()[i], i < 3 ? 78.5f : 0.0f) << i;
    }
    view->Spin(40, 1.0f);
    EXPECT_EQ(view->Angles()[15], 157.0f);
    EXPECT_EQ(view->Angles()[0], 78.5f + 157.0f);
}

TEST_F(HeadsViewTests, AFrameQueuesEachHeadIntoItsOwnLayer) {
    const auto view = Make();
    view->Spin(2, 0.5f);
    const std::int32_t textures = target.TextureCount();
    const Rect rectangle{10, 20, 400, 300};
    view->Draw(2, 3, rectangle);

    ASSERT_EQ(target.LayerPushes.size(), 1u);
    const auto& push = target.LayerPushes[0];
    EXPECT_EQ(push.Rect, rectangle);
    EXPECT_EQ(push.OwnList, 1);
    EXPECT_EQ(push.AfterOverlay, 1);
    const CameraView camera = CameraView::Build({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::bit_cast<float>(0x428F03FBu),
                                                400.0f / 300.0f, 0.5f, 1000.0f);
    EXPECT_EQ(push.View.ViewProjection, camera.ViewProjection);
    EXPECT_EQ(target.LayerClears, 1);
    EXPECT_EQ(target.Queue.Current(), nullptr);
    EXPECT_TRUE(target.Queue.MainList().empty());

    // Each head is one draw per batch, placed by scale, turn, then move.
    const auto& draws = target.Queue.Layers()[0]->DrawList;
    ASSERT_EQ(draws.size(), 2u * view->Items().size());
    const std::vector<Vector3> positions = HeadsView::Positions(2, 3);
    for (std::size_t head = 0; head < 2; ++head) {
        const Matrix4x4 model = Matrix4x4::CreateScale(0.8f, 0.8f, 0.8f) *
                                Matrix4x4::CreateRotationZ(78.5f * std::numbers::pi_v<float> / 180.0f) *
                                Matrix4x4::CreateTranslation(positions[head]);
        for (std::size_t item = 0; item < view->Items().size(); ++item) {
            const Engine::Render::DrawItem& draw = draws[head * view->Items().size() + item];
            EXPECT_EQ(draw.Buffer, view->Mesh());
            EXPECT_EQ(draw.First, view->Items()[item].First);
            EXPECT_EQ(draw.Count, view->Items()[item].Count);
            EXPECT_EQ(draw.Material, view->Items()[item].Material);
            EXPECT_EQ(draw.Frame, 0);
            EXPECT_EQ(draw.Model, model);
        }
    }
    // Drawing uploads nothing.
    EXPECT_EQ(target.TextureCount(), textures);
    EXPECT_EQ(target.Buffers.size(), 1u);
}

} // namespace
} // namespace Qor::Game::Menu
