/*
 * Renders small frames through the GPU renderer, reads the screenshots back and checks single
 * pixels, along with renderer state such as resource ids, draw counts and eye images. A test
 * queues its draws first, then Shoot renders them into a numbered bitmap and returns the decoded
 * picture. A frame uses up what was queued, so a second shot needs its draws queued again, while
 * settings such as Sky, Gamma or StereoMode stay on the renderer until changed. The stereo fixture
 * builds on the basic one and adds a two-coloured wall and a camera. The swapchain test stands
 * apart: it opens its own window and checks the validation reports itself.
 */
#include "FrameShot.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"

#include "engine/platform/Window.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/Renderer.h"

#include "fixtures/PilImage.h"
#include "fixtures/ReplacementImagesDouble.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

// 64 x 48 is 4:3, so the 2D canvas is 480 x 360 units and one pixel spans 7.5 units. Canvas x =
// 240 therefore falls on pixel column 32. The sample points in the tests rely on this ratio.
constexpr int Width = 64;
constexpr int Height = 48;
constexpr Colour Red{1, 0, 0, 1};

// Three bytes without alpha, the same form as the pixels that PilImage::At returns, so the two
// compare directly.
const std::vector<std::uint8_t> Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b};
}

// A hidden window renders off-screen at the renderer's off-screen size, without a swapchain.
class RenderFrameTests : public ::testing::Test {
protected:
    // Takes the reports gathered before this suite and drops the result, so that messages from
    // earlier suites are not counted here.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    // Runs before each test, so ids, queues and settings start fresh and no test depends on
    // another one's leftovers.
    void SetUp() override {
        Tests::OpenOffscreen(window, renderer, Width, Height);
    }
    void TearDown() override {
        Tests::CloseAndCheck(window, renderer);
    }

    // Renders one frame into a screenshot and reads it back with PIL.
    Tests::PilImage Shoot(const View& view, const Colour& clear) {
        // The counter goes up before use, giving frame1.bmp, frame2.bmp and so on, so a later shot
        // in the same test never reads an earlier shot's file.
        std::string path = Path::Combine(folder.Path(), "frame" + std::to_string(++shots) + ".bmp");
        return Tests::RenderAndRead(*renderer, view, clear, path);
    }

    // Builds a palette of 256 entries with 4 bytes each. The given colours fill it from index 0
    // and become opaque; the remaining entries stay zero, alpha included. It takes at most 256
    // colours, as the loop does not check the count.
    std::int32_t Palette(std::initializer_list<std::array<std::uint8_t, 3>> entries) {
        std::vector<std::uint8_t> bytes(1024, 0);
        std::size_t i = 0;
        for (const auto& e : entries) {
            bytes[i * 4] = e[0];
            bytes[i * 4 + 1] = e[1];
            bytes[i * 4 + 2] = e[2];
            bytes[i * 4 + 3] = 255;
            ++i;
        }
        return renderer->CreatePaletteTexture(bytes);
    }

    // Members are destroyed in reverse order, so the renderer goes before the window it was
    // created over, and the folder outlives both.
    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderFrameTests, ScreenshotHasTheTargetSizeAndTheClearColour) {
    renderer->RenderScale = 50; // ignored without a swapchain image
    // An empty view has no camera and nothing is queued, so the clear colour alone fills the
    // picture; the opposite corners show that it reaches the whole target.
    Tests::PilImage image = Shoot({}, Red);
    EXPECT_EQ(image.Format, "BMP");
    EXPECT_EQ(image.Width, Width);
    EXPECT_EQ(image.Height, Height);
    EXPECT_EQ(image.At(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(Width - 1, Height - 1), Rgb(255, 0, 0));
    EXPECT_EQ(renderer->TargetWidth, Width);
    EXPECT_EQ(renderer->LastDrawCalls, 0);
}

TEST_F(RenderFrameTests, PalettedQuadShowsItsPaletteAndIndexZeroShowsThrough) {
    std::int32_t palette = Palette({{0, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    // Rows run from the top: 1, 0 and then 2, 0. The left column is therefore green over blue, and
    // the right column is index 0.
    const std::vector<std::uint8_t> indices{1, 0, 2, 0};
    std::int32_t texture = renderer->CreateIndexTexture(2, 2, indices);
    // 64 / 48 * 360 = 480, the full canvas width. Each of the 2 x 2 texels then covers 32 x 24
    // pixels, and a sample 8 pixels in from the edges lies well inside its texel.
    float canvasWidth = renderer->GetAspectRatio() * 360;
    renderer->DrawImage(texture, palette, {2, 2}, {0, 0, 2, 2}, {0, 0, canvasWidth, 360}, {1, 1, 1, 1});
    Tests::PilImage image = Shoot({}, Red);
    EXPECT_EQ(image.At(8, 8), Rgb(0, 255, 0));           // index 1, top left
    EXPECT_EQ(image.At(Width - 8, 8), Rgb(255, 0, 0));   // index 0: the clear colour shows
    EXPECT_EQ(image.At(8, Height - 8), Rgb(0, 0, 255));  // index 2, bottom left
    EXPECT_EQ(image.At(Width - 8, Height - 8), Rgb(255, 0, 0));
    // One quad is one draw call of two triangles; the clear does not count as a draw.
    EXPECT_EQ(renderer->LastDrawCalls, 1);
    EXPECT_EQ(renderer->LastTriangles, 2);

    // Nothing queued survives the frame.
    image = Shoot({}, Red);
    EXPECT_EQ(image.At(8, 8), Rgb(255, 0, 0));
}

TEST_F(RenderFrameTests, UpdatedIndexAndPaletteTexturesShowTheirNewPixels) {
    std::int32_t palette = Palette({{0, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    std::int32_t texture = renderer->CreateIndexTexture(2, 2, std::vector<std::uint8_t>{1, 1, 1, 1});
    // The update comes before the texture's first frame, so the picture must show the later
    // pixels: index 2, blue, instead of index 1, green.
    renderer->UpdateIndexTexture(texture, 2, 2, std::vector<std::uint8_t>{2, 2, 2, 2});
    renderer->DrawImage(texture, palette, {2, 2}, {0, 0, 2, 2}, {0, 0, 480, 360}, {1, 1, 1, 1});
    EXPECT_EQ(Shoot({}, Red).At(32, 24), Rgb(0, 0, 255));

    // Entry 2 starts at byte 2 * 4 = 8. Setting red, green and alpha (bytes 8, 9 and 11) and
    // leaving blue at 0 makes it opaque yellow.
    std::vector<std::uint8_t> yellow(1024, 0);
    yellow[8] = 255;
    yellow[9] = 255;
    yellow[11] = 255;
    // A palette is itself a texture of 256 x 1 pixels and goes through the same update call. The
    // index texture is left alone, so its pixels still say 2 and change colour through the
    // palette.
    renderer->UpdateIndexTexture(palette, 256, 1, yellow);
    renderer->DrawImage(texture, palette, {2, 2}, {0, 0, 2, 2}, {0, 0, 480, 360}, {1, 1, 1, 1});
    EXPECT_EQ(Shoot({}, Red).At(32, 24), Rgb(255, 255, 0));
    // 4 x 4 indices need 16 bytes; with 15 the update must throw instead of reading past the end.
    EXPECT_THROW(renderer->UpdateIndexTexture(texture, 4, 4, std::vector<std::uint8_t>(15)), std::out_of_range);
}

TEST_F(RenderFrameTests, FilledRectsBlendAndOutlinesStayInside) {
    // Half-transparent blue over red gives 1 * (1 - 0.5) = 0.5 red and 0.5 blue, about 128 each.
    // The additive green on the right half leaves the red in place, and the sum is yellow.
    renderer->FillRect({0, 0, 240, 360}, {0, 0, 1, 0.5f});
    renderer->FillRectAdditive({240, 0, 240, 360}, {0, 1, 0, 1});
    Tests::PilImage image = Shoot({}, Red);
    std::vector<std::uint8_t> half = image.At(8, 24);
    // A tolerance of 2 leaves room for rounding in the blend; green takes no part and must be
    // exactly 0.
    EXPECT_NEAR(half[0], 128, 2);
    EXPECT_EQ(half[1], 0);
    EXPECT_NEAR(half[2], 128, 2);
    EXPECT_EQ(image.At(Width - 8, 24), Rgb(255, 255, 0));
}

TEST_F(RenderFrameTests, GammaPassRunsOnlyAwayFromOne) {
    const Colour grey{0.25f, 0.25f, 0.25f, 1};
    Tests::PilImage plain = Shoot({}, grey);
    // With Gamma untouched no extra image is created, and the final image is the render target
    // itself.
    EXPECT_EQ(renderer->GammaTarget, nullptr);
    EXPECT_EQ(renderer->FinalImage, renderer->RenderTarget);
    // 0.25 * 255 = 63.75, which rounds to 64.
    EXPECT_NEAR(plain.At(4, 4)[0], 64, 1);

    renderer->Gamma = 2.0f;
    Tests::PilImage brighter = Shoot({}, grey);
    EXPECT_NE(renderer->GammaTarget, nullptr);
    EXPECT_EQ(renderer->FinalImage, renderer->GammaTarget);
    // The gamma pass raises the colour to 1 / Gamma: 0.25 to the power 0.5 is 0.5, or about 128.
    EXPECT_NEAR(brighter.At(4, 4)[0], 128, 2);
}

// A wall straight ahead, red left of x = 0 and blue right of it; with a narrow field of view and
// the eyes 2 units apart, the left eye sees only red and the right eye only blue.
class StereoFrameTests : public RenderFrameTests {
protected:
    void SetUp() override {
        RenderFrameTests::SetUp();
        // Two triangles at distance y = 5, coloured through their vertices, with green at 0 so
        // that the green clear colour stands out against them.
        auto quad = [](float x0, float x1, std::uint8_t r, std::uint8_t b) {
            std::vector<Vertex> v;
            auto at = [&](float x, float z) { return Vertex{x, 5, z, 0, 0, r, 0, b, 255}; };
            v = {at(x0, -10), at(x1, -10), at(x1, 10), at(x0, -10), at(x1, 10), at(x0, 10)};
            return v;
        };
        std::vector<Vertex> wall = quad(-10, 0, 255, 0);
        std::vector<Vertex> blue = quad(0, 10, 0, 255);
        wall.insert(wall.end(), blue.begin(), blue.end());
        mesh = renderer->CreateMesh(wall);
        // At distance 5 an eye sees about 5 * tan(0.05) * 4 / 3 = 0.33 units to either side. Each
        // eye stands 1 unit off the centre, so neither view reaches the colour border at x = 0.
        renderer->StereoSeparation = 2;
        renderer->StereoConvergence = 0;
    }

    // The camera stands at the origin, looks along +y and has z up. The field of view of 0.1
    // radians is what keeps each eye on one colour; a wide one would let both colours into both
    // eyes.
    View Camera() const {
        View view;
        view.HasCamera = true;
        view.Eye = {0, 0, 0};
        view.Look = {0, 1, 0};
        view.Up = {0, 0, 1};
        view.Near = 0.1f;
        view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(0.1f, 4.0f / 3.0f, 0.1f, 100);
        // The view matrix comes first and the projection second; swapping the factors would give a
        // different transform.
        view.ViewProjection = Matrix4x4::CreateLookAt(view.Eye, view.Look, view.Up) * view.Projection;
        return view;
    }

    // Queues the wall anew for each shot, since a frame empties the queue, and draws all 12
    // vertices: the first 6 are red, the last 6 blue. The clear colour is green, so a pixel the
    // wall misses matches neither expected colour.
    Tests::PilImage ShootStereo(StereoMode mode) {
        renderer->StereoMode = mode;
        Material material;
        // Double-sided drawing keeps the wall visible whichever way its triangles wind.
        material.Kind = DrawKind::DoubleSided;
        renderer->Draw(mesh, 0, 12, material, 0);
        return Shoot(Camera(), {0, 1, 0, 1});
    }

    std::int32_t mesh = 0;
};

const std::vector<std::uint8_t> RedPixel{255, 0, 0};
const std::vector<std::uint8_t> BluePixel{0, 0, 255};

TEST_F(StereoFrameTests, MonoFrameShowsTheWallSplitInTheMiddle) {
    Tests::PilImage image = ShootStereo(StereoMode::Off);
    EXPECT_EQ(image.At(4, 24), RedPixel);
    EXPECT_EQ(image.At(Width - 4, 24), BluePixel);
    // A mono frame must not allocate eye images.
    EXPECT_EQ(renderer->LeftEye, nullptr);
}

TEST_F(StereoFrameTests, EachModePutsTheEyesWhereItsLayoutSays) {
    struct Case {
        StereoMode Mode;
        int X1, Y1; // where the left eye's red must land
        int X2, Y2; // where the right eye's blue must land
    };
    // Side by side, the halves are centred on columns 16 and 48, and CrossView swaps them.
    // Interlaced gives even rows such as 10 to the left eye and odd rows such as 11 to the right.
    // Top and bottom centre on rows 12 and 36. The reversed modes exchange the two points.
    const Case cases[] = {
        {StereoMode::Sbs, 16, 24, 48, 24},       {StereoMode::SbsFull, 16, 24, 48, 24},
        {StereoMode::CrossView, 48, 24, 16, 24}, {StereoMode::Interlaced, 32, 10, 32, 11},
        {StereoMode::InterlacedReversed, 32, 11, 32, 10},
        {StereoMode::Tab, 32, 12, 32, 36},       {StereoMode::TabReversed, 32, 36, 32, 12},
        {StereoMode::Vr, 16, 24, 48, 24},
    };
    // The same renderer goes through the modes one after another, so the loop also covers
    // switching directly from one stereo layout to the next.
    for (const Case& c : cases) {
        Tests::PilImage image = ShootStereo(c.Mode);
        EXPECT_EQ(image.At(c.X1, c.Y1), RedPixel) << StereoModeName(c.Mode);
        EXPECT_EQ(image.At(c.X2, c.Y2), BluePixel) << StereoModeName(c.Mode);
        EXPECT_NE(renderer->LeftEye, nullptr);
    }
    // The VR viewer's lens image leaves each half's corners black.
    Tests::PilImage vr = ShootStereo(StereoMode::Vr);
    EXPECT_EQ(vr.At(0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(vr.At(Width - 1, Height - 1), Rgb(0, 0, 0));

    // Going back to Off must release both eye images at the next frame, not just stop using them.
    ShootStereo(StereoMode::Off);
    EXPECT_EQ(renderer->LeftEye, nullptr) << "eye images go with the mode";
    EXPECT_EQ(renderer->RightEye, nullptr);
}

TEST_F(RenderFrameTests, OverlayLayerDrawsItsOwnListIntoItsRectangle) {
    std::vector<Vertex> quad;
    // At distance 5 a field of view of 1 radian shows about 5 * tan(0.5) = 2.7 units to either
    // side. The quad reaches 10, so it fills the layer's rectangle completely.
    auto at = [](float x, float z) { return Vertex{x, 5, z, 0, 0, 0, 0, 255, 255}; };
    quad = {at(-10, -10), at(10, -10), at(10, 10), at(-10, -10), at(10, 10), at(-10, 10)};
    std::int32_t mesh = renderer->CreateMesh(quad);
    View view;
    view.HasCamera = true;
    view.Look = {0, 1, 0};
    view.Up = {0, 0, 1};
    view.Near = 0.1f;
    view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(1.0f, 1.0f, 0.1f, 100);
    view.ViewProjection = Matrix4x4::CreateLookAt(view.Eye, view.Look, view.Up) * view.Projection;
    // The right half of the canvas (480 x 360 at 4:3).
    renderer->PushOverlayLayer(view, {240, 0, 240, 360}, 1, 0);
    Material material;
    material.Kind = DrawKind::DoubleSided;
    renderer->Draw(mesh, 0, 6, material, 0);
    // Ends the layer, so that later draws no longer go to its list. The blue quad belongs to the
    // layer, and the main view, which has no camera, leaves the left half at the clear colour.
    renderer->Queue.ClearCurrentLayer();
    Tests::PilImage image = Shoot({}, Red);
    EXPECT_EQ(image.At(8, 24), RedPixel);
    EXPECT_EQ(image.At(Width - 8, 24), BluePixel);
}

// Same direction as the stereo camera, from the view's default eye position, with the vertical
// field of view in radians chosen by the caller.
View LookingAlongY(float fieldOfView) {
    View view;
    view.HasCamera = true;
    view.Look = {0, 1, 0};
    view.Up = {0, 0, 1};
    view.Near = 0.1f;
    view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(fieldOfView, 4.0f / 3.0f, 0.1f, 100);
    view.ViewProjection = Matrix4x4::CreateLookAt(view.Eye, view.Look, view.Up) * view.Projection;
    return view;
}

// A wall at distance y, x from -10 to 10, in one colour.
std::vector<Vertex> Wall(float y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto at = [&](float x, float z) { return Vertex{x, y, z, 0, 0, r, g, b, 255}; };
    // Two triangles that share the diagonal, 6 vertices in all, which is the count the draws pass.
    return {at(-10, -10), at(10, -10), at(10, 10), at(-10, -10), at(10, 10), at(-10, 10)};
}

TEST_F(StereoFrameTests, OverlayLayerCoversItsCanvasRectangleInHalvedModes) {
    // In SbsFull the canvas is 240 units wide on each 64 x 48 eye image; a layer over the right
    // half of the canvas fills the right half of each eye, which the composition squeezes into
    // the second and fourth quarters of the screen.
    renderer->StereoMode = StereoMode::SbsFull;
    // The fixture's own red and blue wall is not queued here, so blue can come from the layer
    // alone and red from the clear colour.
    std::vector<Vertex> quad = Wall(5, 0, 0, 255);
    std::int32_t wall = renderer->CreateMesh(quad);
    renderer->PushOverlayLayer(Camera(), {120, 0, 120, 360}, 1, 0);
    Material material;
    material.Kind = DrawKind::DoubleSided;
    renderer->Draw(wall, 0, 6, material, 0);
    renderer->Queue.ClearCurrentLayer();
    Tests::PilImage image = Shoot({}, Red);
    // The quarters are 16 pixels wide, starting at columns 0, 16, 32 and 48. The samples take one
    // column from each, in that order.
    EXPECT_EQ(image.At(4, 24), RedPixel);
    EXPECT_EQ(image.At(28, 24), BluePixel);
    EXPECT_EQ(image.At(36, 24), RedPixel);
    EXPECT_EQ(image.At(60, 24), BluePixel);
}

TEST_F(RenderFrameTests, SkyFillsTheBackgroundUnlessTheModeSaysOtherwise) {
    std::int32_t palette = Palette({{0, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}});
    // The panorama holds index 1 throughout, so green in the picture proves that the panorama was
    // sampled and not the top (blue) or bottom (yellow) colour.
    std::int32_t panorama = renderer->CreateIndexTexture(8, 4, std::vector<std::uint8_t>(32, 1));
    SkySettings sky;
    sky.SkyTexture = panorama;
    sky.MirrorTexture = panorama;
    sky.PaletteTexture = palette;
    sky.WrapWidth = 8;
    // The horizon lies halfway down the 4 rows. With a level view and a narrow field of view, the
    // middle of the picture then falls inside the panorama.
    sky.HorizonRow = 2;
    sky.PanoramaHeight = 4;
    sky.TopColour = 2;
    sky.BottomColour = 3;
    renderer->Sky = sky;
    View view = LookingAlongY(0.2f);
    Tests::PilImage image = Shoot(view, Red);
    EXPECT_EQ(image.At(32, 24), Rgb(0, 255, 0));
    EXPECT_EQ(renderer->LastDrawCalls, 1);

    // The sky settings stay in place; the mode alone keeps the sky from being drawn.
    renderer->Background = BackgroundMode::Clear;
    EXPECT_EQ(Shoot(view, Red).At(32, 24), Rgb(255, 0, 0));

    // Keep: no clear and no sky, the last frame's pixels stay where nothing is drawn.
    renderer->Background = BackgroundMode::Keep;
    // The clear colour is blue this time, so red can only be left over from the shot before. The
    // order of these shots matters.
    EXPECT_EQ(Shoot(view, {0, 0, 1, 1}).At(32, 24), Rgb(255, 0, 0));
}

TEST_F(RenderFrameTests, FarLayerItemsLieBehindEverythingElse) {
    std::int32_t nearWall = renderer->CreateMesh(Wall(5, 0, 0, 255));
    // At distance 50 the view reaches about 27 units up and down, so this wall covers only the
    // middle of the picture, about 17 pixels each way. The sample has to be at the centre.
    std::int32_t farWall = renderer->CreateMesh(Wall(50, 0, 255, 0));
    Material material;
    material.Kind = DrawKind::DoubleSided;
    // The flag applies to draws made while it is set, so it can change between two draws of the
    // same frame. The blue wall is ten times nearer, yet the green one must cover it.
    renderer->FarLayer = true;
    renderer->Draw(nearWall, 0, 6, material, 0);
    renderer->FarLayer = false;
    renderer->Draw(farWall, 0, 6, material, 0);
    EXPECT_EQ(Shoot(LookingAlongY(1.0f), Red).At(32, 24), Rgb(0, 255, 0));
    EXPECT_FALSE(renderer->FarLayer);
    // Without the far layer the nearer wall wins.
    renderer->Draw(nearWall, 0, 6, material, 0);
    renderer->Draw(farWall, 0, 6, material, 0);
    EXPECT_EQ(Shoot(LookingAlongY(1.0f), Red).At(32, 24), Rgb(0, 0, 255));
}

TEST_F(RenderFrameTests, BitmapFontDrawsItsGlyphsAndAsksForAReplacement) {
    auto font = std::make_shared<Formats::Font>();
    Formats::Font::Glyph& a = font->Glyphs['A'];
    a.Ascent = 3;
    a.Descent = 1;
    a.Width = 4;
    // The glyph's pixels all use index 7, the one palette entry that is not zero: bytes 28 to 31
    // at 255, opaque white.
    a.Pixels.assign(20, 7);
    a.Present = true;
    std::vector<std::uint8_t> palette(1024, 0);
    for (int c = 0; c < 4; ++c) {
        palette[7 * 4 + c] = 255;
    }
    auto images = std::make_shared<Tests::ReplacementImagesDouble>();
    // 2 x 2 pixels of 4 bytes make 16. The value 200 differs from the palette's 255, so the
    // picture tells the two apart; the text drawn below is expected in the palette's white.
    images->Answer = ReplacementImage{2, 2, std::vector<std::uint8_t>(16, 200)};
    BitmapFont text = BitmapFont::Create(*renderer, font, palette, images, "FONT");
    ASSERT_EQ(images->Requests.size(), 1u);
    EXPECT_EQ(images->Requests[0].Kind, 1);
    EXPECT_EQ(images->Requests[0].Name, "FONT");
    EXPECT_EQ(images->Requests[0].Width, 5);
    EXPECT_EQ(images->Requests[0].PaletteBytes, 1024u);
    // The replacement is registered under the font's atlas texture and palette, so a lookup needs
    // both.
    EXPECT_TRUE(renderer->Arrays.OverlayKeys().contains({text.AtlasTexture, text.AtlasPalette, 1}));

    // The returned advance is the glyph's width times the scale: 4 * 60 = 240 canvas units, or 32
    // pixels. Column 16 is therefore inside the letter and column 60 beyond it.
    EXPECT_FLOAT_EQ(text.DrawText("A", 0, 300, 60, 1), 240);
    Tests::PilImage image = Shoot({}, Red);
    EXPECT_EQ(image.At(16, 40), Rgb(255, 255, 255));
    EXPECT_EQ(image.At(16, 4), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(Width - 4, 40), Rgb(255, 0, 0));

    // Without a source, or when the source has nothing, no replacement is registered.
    BitmapFont plain = BitmapFont::Create(*renderer, font, palette, nullptr, "OTHER");
    images->Answer.reset();
    BitmapFont unmatched = BitmapFont::Create(*renderer, font, palette, images, "OTHER");
    // The one key left is the first font's; neither of the two later fonts added another.
    EXPECT_EQ(renderer->Arrays.OverlayKeys().size(), 1u);
}

TEST(SwapchainFrameTests, VisibleWindowRendersAtTheRenderScaleOfItsSwapchain) {
    // Drops earlier reports, so the search at the end sees those made from here on.
    Tests::ValidationLayer::Instance().TakeNewReports();
    Tests::TempFolder folder;
    {
        Window window("QOR", 640, 480, false);
        Renderer renderer(window, GpuBackend::Auto);
        renderer.RenderScale = 50;
        std::string path = Path::Combine(folder.Path(), "half.bmp");
        renderer.RenderFrame({}, Red);
        renderer.RenderFrame({}, Red, path);
        Tests::PilImage image = Tests::ReadWithPil(path);
        ASSERT_TRUE(image.Ok) << image.Output;
        // The expected size comes from the window itself, as the desktop may not grant 640 x 480.
        // If it does, half scale gives 320 x 240.
        Platform::WindowSize size = window.GetSize();
        EXPECT_EQ(image.Width, size.Width / 2);
        EXPECT_EQ(image.Height, size.Height / 2);
        EXPECT_EQ(image.At(3, 3), Rgb(255, 0, 0));
        EXPECT_EQ(renderer.TargetWidth, size.Width / 2);
    }
    // Read after the block has closed, so that reports raised while the renderer and window are
    // destroyed count too.
    std::string reports = Tests::ValidationLayer::Instance().TakeNewReports();
    EXPECT_EQ(reports.find("Validation Error"), std::string::npos) << reports;
}

TEST_F(RenderFrameTests, VertexUpdatesStayWithinTheirBuffer) {
    std::int32_t dynamic = renderer->CreateVertexBuffer(4);
    std::vector<Vertex> four(4);
    std::vector<Vertex> five(5);
    renderer->UpdateVertices(dynamic, four);
    // The buffer holds 4 vertices, so a fifth must be refused and not written past its end.
    EXPECT_THROW(renderer->UpdateVertices(dynamic, five), std::out_of_range);
    std::int32_t mesh = renderer->CreateMesh(four);
    // Four vertices would fit this mesh, but a buffer made by CreateMesh accepts no updates at
    // all.
    EXPECT_THROW(renderer->UpdateVertices(mesh, four), std::out_of_range);
    // Renders a frame after the refusals, with the one accepted update in place.
    renderer->RenderFrame({}, Red);
}

TEST_F(RenderFrameTests, ReleaseSinceHandsTheSameIdsOutAgain) {
    ResourceMark mark = renderer->Mark();
    // A new renderer already holds resources of its own, so the mark does not start at zero.
    EXPECT_EQ(mark, (ResourceMark{1, 2}));
    const std::vector<std::uint8_t> pixels{1, 2, 3, 4};
    std::int32_t texture = renderer->CreateIndexTexture(2, 2, pixels);
    // A new texture's id is the texture count before it was created.
    EXPECT_EQ(texture, mark.TextureCount);
    std::int32_t buffer = renderer->CreateVertexBuffer(16);
    renderer->Sky = SkySettings{};
    renderer->Background = BackgroundMode::Keep;
    // Besides textures and buffers, the release drops the buffer's upload entry, clears the sky
    // and puts the background mode back to Sky.
    renderer->ReleaseSince(mark);
    EXPECT_EQ(renderer->Mark(), mark);
    EXPECT_FALSE(renderer->BufferUploads.contains(buffer));
    EXPECT_FALSE(renderer->Sky.has_value());
    EXPECT_EQ(renderer->Background, BackgroundMode::Sky);
    // The released id is handed out again, so an id kept from before the release would now name a
    // different texture.
    EXPECT_EQ(renderer->CreateIndexTexture(2, 2, pixels), mark.TextureCount);
}

TEST_F(RenderFrameTests, EnhancedDrawsUploadTheirArraysAtTheFrame) {
    std::int32_t palette = Palette({{0, 0, 0}, {10, 20, 30}});
    std::vector<std::int32_t> textures;
    for (int i = 0; i < 6; ++i) {
        // 8 x 16 pixels are 128 indices; with 2 frames stacked in it, each frame is 8 x 8.
        textures.push_back(renderer->CreateIndexTexture(8, 16, std::vector<std::uint8_t>(128, 1)));
    }
    // One texture larger than the staging ring goes through a buffer of its own.
    std::int32_t large = renderer->CreateIndexTexture(1200, 1000, std::vector<std::uint8_t>(1200 * 1000, 1));
    textures.push_back(large);
    // Three identical vertices cover no pixels. The draws are there to make the frame need the
    // texture arrays, not to show anything.
    std::vector<Vertex> triangle(3);
    std::int32_t mesh = renderer->CreateMesh(triangle);
    for (std::int32_t texture : textures) {
        Material material;
        material.Texture = texture;
        material.Palette = palette;
        material.Frames = texture == large ? 1 : 2;
        material.Shading = 2;
        renderer->Draw(mesh, 0, 3, material, 0);
    }
    renderer->RenderFrame({}, Red);
    // One array per texture: 6 small ones and the large one. Sharing the palette does not merge
    // them.
    EXPECT_EQ(renderer->Arrays.Arrays().size(), textures.size());
    Material first;
    first.Texture = textures[0];
    first.Palette = palette;
    first.Frames = 2;
    EXPECT_NE(renderer->ArrayTextureFor(first), renderer->EmptyArray);
    // An array stores 4 bytes per pixel instead of one index, so the large texture alone takes
    // 4,800,000 bytes and the small ones push the sum above that.
    EXPECT_GT(renderer->TextureArrayBytes(), 1200 * 1000 * 4);
    first.Frames = 3; // 16 rows are not 3 frames
    // A frame count that does not divide the rows yields the empty array as a fallback, not an
    // exception.
    EXPECT_EQ(renderer->ArrayTextureFor(first), renderer->EmptyArray);

    // A new palette of the same size refreshes the arrays in place.
    std::vector<std::uint8_t> brighter(1024, 255);
    renderer->UpdateIndexTexture(palette, 256, 1, brighter);
    EXPECT_EQ(renderer->Arrays.Arrays().size(), textures.size());
    // {1, 2} is the mark of a fresh renderer, so this releases what the test created, and the
    // arrays must go with their textures.
    renderer->ReleaseSince({1, 2});
    EXPECT_TRUE(renderer->Arrays.Arrays().empty());
}

} // namespace
} // namespace Qor::Engine::Render
