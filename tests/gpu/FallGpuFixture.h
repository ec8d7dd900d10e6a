#pragma once
// The fall's models and HUD on the real renderer (software Vulkan under a private X server, the
// validation layer on), over the fall fixtures: the fall archive, texture archive and font
// archive, and the fall palette with its palette texture. Helpers read back the renderer's 2D
// quads and 3D draws of a frame without presenting it.

#include "GpuTestSupport.h"
#include "QueuedDraws.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "game/fall/FallHud.h"
#include "game/fall/FallModels.h"
#include "game/fall/FallPalette.h"
#include "runtime/io/Path.h"

#include "fixtures/FallFixtures.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Fall {

using Tests::CanvasQuad;

class FallGpuTest : public ::testing::Test {
protected:
    // At 480 x 360 one canvas unit is one pixel.
    static constexpr int Width = 480;
    static constexpr int Height = 360;

    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        Resize(Width, Height);
        archive = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::FallArchive()));
        textures = Formats::TextureArchive::Read(Tests::FallTextureFile(), 4, 16, false, false);
        fonts = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::FallFontArchive()));
        palette = std::make_shared<FallPalette>(Formats::Palette::FromRgb(Tests::FallPaletteRgb())->Colours);
        paletteTexture = renderer->CreatePaletteTexture(palette->Working());
        models = std::make_unique<FallModels>(*renderer, archive, textures, palette, paletteTexture);
    }
    void TearDown() override {
        hud.reset();
        models.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    void MakeHud(std::shared_ptr<const Mods::ModImages> mods = nullptr) {
        hud = std::make_unique<FallHud>(*renderer, *archive, paletteTexture, fonts, palette->Working(),
                                        std::move(mods));
    }

    // The canvas takes the target's aspect ratio with the first frame at the size.
    void Resize(int width, int height) {
        renderer->OffscreenWidth = width;
        renderer->OffscreenHeight = height;
        renderer->RenderFrame({}, {0, 0, 0, 1});
    }

    // The palette washed as the view does it: the palette texture follows the working colours.
    void Wash(float brightness, float red) {
        if (palette->Update(brightness, red, true)) {
            renderer->UpdateIndexTexture(paletteTexture, 256, 1, palette->Working());
        }
    }

    // The 2D quads queued so far, in order; the frame's queues are emptied.
    std::vector<CanvasQuad> TakeQuads() { return Tests::TakeCanvasQuads(*renderer); }

    // The 3D draws queued so far; the frame's queues are emptied.
    std::vector<Engine::Render::DrawItem> TakeDraws() { return Tests::TakeDrawItems(*renderer); }

    static std::vector<CanvasQuad> OfTexture(const std::vector<CanvasQuad>& quads, std::int32_t texture) {
        std::vector<CanvasQuad> picked;
        for (const CanvasQuad& quad : quads) {
            if (quad.Texture == texture) {
                picked.push_back(quad);
            }
        }
        return picked;
    }

    // The digits a run of digit-strip quads shows (the strip's cells are 8 texels wide).
    std::string DigitsOf(const std::vector<CanvasQuad>& quads) const {
        std::string text;
        for (const CanvasQuad& quad : OfTexture(quads, hud->Digits().Texture)) {
            text += static_cast<char>('0' + static_cast<int>(quad.U0 * hud->Digits().Width + 0.5f) / 8);
        }
        return text;
    }

    std::size_t MeshCount() const { return renderer->VertexBuffers.size(); }
    std::size_t TextureCount() const { return renderer->Textures.size(); }

    Tests::PilImage Shoot(const Engine::Render::View& camera) {
        const std::string path = Path::Combine(folder.Path(), "fall" + std::to_string(++shots) + ".bmp");
        renderer->RenderFrame(camera, {0, 0, 0.25f, 1}, path);
        Tests::PilImage image = Tests::ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        return image;
    }

    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::shared_ptr<Formats::Bni> archive;
    std::shared_ptr<const Formats::TextureArchive> textures;
    std::shared_ptr<const Formats::Fti> fonts;
    std::shared_ptr<FallPalette> palette;
    std::int32_t paletteTexture = -1;
    std::unique_ptr<FallModels> models;
    std::unique_ptr<FallHud> hud;
};

} // namespace Qor::Game::Fall
