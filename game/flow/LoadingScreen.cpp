/*
 * Draws a level's loading picture with a message and a progress bar. The constructor splits the
 * picture file into a palette and an image and prepares the font and bar colours. If there is no
 * usable file, drawing still presents a frame, but without picture, text or bar. Presenting sets
 * the renderer's level view settings aside for the menu frame and puts them back afterwards.
 */
#include "game/flow/LoadingScreen.h"

#include "engine/render/Renderer.h"
#include "formats/beta/BetaDemo.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "game/hud/Fonts.h"
#include "game/menu/PalettedImage.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/io/File.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

namespace Qor::Game::Flow {

namespace {

// 256 colours of three bytes each, stored ahead of the picture.
constexpr std::size_t PaletteBytes = 768;
// The beta demo's levels 1 to 6 play as the levels 961 to 966.
constexpr std::int32_t FirstBetaLevel = 961;
constexpr std::int32_t BetaLevelBase = 960;
constexpr std::string_view MessageEntry = "LOAD_MSG";
constexpr std::string_view PictureName = "LOAD_{}";
// The bar's fill and outline colours are entries of the picture's own palette, so they change with
// the picture.
constexpr std::size_t BarEntry = 3;
constexpr std::size_t FrameEntry = 4;

// Where the picture, the text and the bar lie on the 600 x 360 menu canvas.
constexpr float PictureX = 200;
constexpr float PictureY = 25;
constexpr float TextY = 260;
constexpr Engine::Render::Rect Bar{10, 290, 580, 20};

// With the demo present, level 963 reads its screen 3. Other levels use the game's picture file,
// and a missing file gives no bytes rather than an error.
Formats::ByteVector PictureBytes(const Menu::Ui& ui, std::int32_t level) {
    if (level >= FirstBetaLevel && ui.BetaDemo) {
        return Formats::BetaDemo::ReadScreen(ui.BetaDemo->Root(), level - BetaLevelBase);
    }
    const std::string path = ui.Data->GetPath(fmt::format(fmt::runtime(Formats::GameFiles::LoadingPicture), level));
    return Qor::File::Exists(path) ? Qor::File::ReadAllBytes(path) : Formats::ByteVector{};
}

Engine::Render::Colour EntryColour(const Formats::Palette& palette, std::size_t entry) {
    // Colours are four bytes apart here, so entry 3 starts at byte 12. The fourth byte is ignored
    // and the colour is made opaque.
    const auto* rgba = &palette.Colours[entry * 4];
    return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, 1.0f};
}

} // namespace

LoadingScreen::LoadingScreen(Menu::Ui& ui, std::int32_t level) : m_ui(ui), m_target(ui.GetRenderer()) {
    const Formats::ByteVector bytes = PictureBytes(ui, level);
    // A file of exactly 768 bytes has a palette but no picture, so it is treated like a missing
    // one.
    if (bytes.size() <= PaletteBytes) {
        return;
    }
    const Formats::ByteSpan rgb(bytes.data(), PaletteBytes);
    const std::shared_ptr<const Formats::Palette> palette = Formats::Palette::FromRgb(rgb);
    const Formats::ByteSpan rest(bytes.data() + PaletteBytes, bytes.size() - PaletteBytes);
    const std::shared_ptr<const Formats::Texture> image =
        Formats::WithGameFile(fmt::format(fmt::runtime(Formats::GameFiles::LoadingPicture), level),
                              [&] { return Formats::Texture::Read(fmt::format(fmt::runtime(PictureName), level), rest, 0); });
    const Engine::Render::ReplacementImageSource mods = ui.ModImages();
    m_picture = Menu::PalettedImage::FromImage(m_target, *image, rgb, mods);
    m_font = Menu::Fonts(m_target, *ui.MenuArchive, palette, mods).Big;
    m_barColour = EntryColour(*palette, BarEntry);
    m_frameColour = EntryColour(*palette, FrameEntry);
    // Set last, so Draw touches the picture, font and colours only once they all exist.
    m_loaded = true;
}

void LoadingScreen::Draw(float fraction) {
    Draw(fraction, nullptr);
}

void LoadingScreen::Draw(float fraction, const std::string* capture) {
    Menu::ScreenView& view = *m_ui.View;
    view.Fit(true);
    if (m_loaded) {
        m_picture->Draw(view, {PictureX, PictureY});
        const Formats::ByteVector text = m_ui.MenuArchive->GetText(MessageEntry);
        const std::string message(text.begin(), text.end());
        const float width = static_cast<float>(m_font->MeasureText(message));
        // Centres the message: on the 600-unit canvas, a text 200 wide starts at (600 - 200) / 2 =
        // 200.
        view.DrawText(*m_font, message, (Menu::ScreenView::DefaultWidth - width) / 2, TextY, 1, 1);
        // Keeps the fill inside the bar: 0.25 fills 145 of its 580 units, and 1.5 is drawn as
        // full.
        const float filled = std::clamp(fraction, 0.0f, 1.0f);
        view.FillRect({Bar.X, Bar.Y, Bar.Width * filled, Bar.Height}, m_barColour);
        // The outline goes straight to the renderer, so the bar is converted to screen units and
        // the view's scale is passed with it. It surrounds the whole bar, not just the filled
        // part.
        m_ui.GetRenderer().DrawRectOutline(view.ToScreen(Bar), view.Scale, m_frameColour);
    }
    Present(capture);
}

void LoadingScreen::Present(const std::string* capture) {
    // The level under construction may already have set the renderer's two per-frame view
    // settings, the sky and the arena's lighting; the menu frame is drawn without them and leaves
    // them as they were.
    Engine::Render::Renderer& renderer = m_ui.GetRenderer();
    // Both settings are copied out and cleared before the frame is presented, then restored in
    // full below.
    const std::optional<Engine::Render::SkySettings> sky = std::exchange(renderer.Sky, std::nullopt);
    const std::optional<Engine::Render::AreaLight> lighting = std::exchange(renderer.AreaLighting, std::nullopt);
    m_ui.Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
    renderer.Sky = sky;
    renderer.AreaLighting = lighting;
}

} // namespace Qor::Game::Flow
