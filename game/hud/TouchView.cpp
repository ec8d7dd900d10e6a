/*
 * Callers give rectangles in window pixels; ToCanvas converts them, and RoundedRect and DrawLabel
 * then work in canvas units only. The constructor uploads both masks and the palette that every
 * later shape shares. DrawControls stores the controls' opacity before it draws, and shapes and
 * labels scale their alpha by the stored value, also when DrawControl, DrawLabelBox or DrawFrame
 * is called directly. Label texts are converted once and then served from a cache in the view.
 */
#include "game/hud/TouchView.h"

#include "engine/platform/TouchControls.h"
#include "engine/platform/Window.h"
#include "engine/render/StereoMode.h"
#include "formats/pictures/Palette.h"
#include "game/level/IRenderTarget.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Qor::Game::Hud {

using Engine::Render::Colour;
using Engine::Render::Rect;

namespace {

constexpr Colour HeldColour{1, 1, 1, 0.45f};
constexpr Colour MarkedColour{1, 0.8f, 0.2f, 0.45f};
constexpr Colour WarningColour{1, 0.2f, 0.15f, 0.55f};
constexpr Colour FreeColour{1, 1, 1, 0.18f};
constexpr Colour OutlineColour{1, 1, 1, 0.55f};
constexpr Colour StickBaseColour{1, 1, 1, 0.1f};
constexpr Colour KnobColour{1, 1, 1, 0.4f};
constexpr Colour FramePanelColour{1, 1, 1, 0.45f};

// The stick base's radius: 12 % of the window height, at most 14 mm.
constexpr float StickFraction = 0.12f;
constexpr float StickMillimetres = 14;
// A share of the stick base's radius: a base of radius 50 gets a knob of radius 20.
constexpr float KnobFraction = 0.4f;
constexpr float CornerFraction = 0.25f;
constexpr float LabelHeightFraction = 0.3f;
constexpr float LabelWidthFraction = 0.7f;
constexpr float LabelAlpha = 0.85f;

// Mask geometry: the disc's radius about the centre pixel and the ring's width inside it.
constexpr float MaskRadius = 32;
constexpr float RingWidth = 4;

const Colour& ControlColour(std::int32_t type) {
    switch (type) {
    case 1:
        return HeldColour;
    case 2:
        return MarkedColour;
    case 3:
        return WarningColour;
    default:
        return FreeColour;
    }
}

// The distance of pixel (i, j) from the mask's middle, the middle pixel's own half-width taken off.
float MaskDistance(std::int32_t i, std::int32_t j) {
    // Taking half a pixel off lets the shape reach the mask's border. On the middle row pixel 0 is
    // 32 - 0.5 = 31.5 away and so inside a radius of 32; measured from its centre it would be
    // exactly 32 and fall outside. The maximum with 0 keeps the middle row and column at distance
    // 0 on that axis.
    const float centre = MaskRadius;
    const float dx = std::max(std::fabs(static_cast<float>(i) - centre) - 0.5f, 0.0f);
    const float dy = std::max(std::fabs(static_cast<float>(j) - centre) - 0.5f, 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

template <typename Inside> Formats::ByteVector BuildMask(Inside inside) {
    Formats::ByteVector mask(static_cast<std::size_t>(TouchView::MaskSize * TouchView::MaskSize));
    for (std::int32_t j = 0; j < TouchView::MaskSize; ++j) {
        for (std::int32_t i = 0; i < TouchView::MaskSize; ++i) {
            mask[static_cast<std::size_t>(j * TouchView::MaskSize + i)] = inside(MaskDistance(i, j)) ? 1 : 0;
        }
    }
    return mask;
}

// The nine-slice pieces of a mask, by row of cells (top, middle, bottom) then column.
constexpr std::array<Rect, 9> SlicePieces{{
    {0, 0, 32, 32},
    {32, 0, 1, 32},
    {33, 0, 32, 32},
    {0, 32, 32, 1},
    {32, 32, 1, 1},
    {33, 32, 32, 1},
    {0, 33, 32, 32},
    {32, 33, 1, 32},
    {33, 33, 32, 32},
}};

} // namespace

TouchView::TouchView(Level::IRenderTarget& renderer, std::shared_ptr<const FontView> font)
    : m_renderer(renderer), m_font(std::move(font)) {
    const Formats::ByteVector disc = DiscMask();
    const Formats::ByteVector ring = RingMask();
    DiscTexture = m_renderer.CreateIndexTexture(MaskSize, MaskSize, disc);
    RingTexture = m_renderer.CreateIndexTexture(MaskSize, MaskSize, ring);
    // Every palette entry is the same white, so the colour of a shape comes from the tint given to
    // DrawImage alone.
    const Formats::ByteVector white(Formats::Palette::ByteCount, 255);
    WhitePalette = m_renderer.CreatePaletteTexture(white);
}

Formats::ByteVector TouchView::DiscMask() {
    return BuildMask([](float r) { return r < MaskRadius; });
}

Formats::ByteVector TouchView::RingMask() {
    return BuildMask([](float r) {
        // The bound at 0 matches the disc's edge, so outline and filling end on the same pixels.
        // On the middle row pixels 0 to 3 have 0.5 to 3.5 left to the edge and belong to the ring,
        // while pixel 4 has 4.5 and does not.
        const float inside = MaskRadius - r;
        return inside > 0 && inside <= RingWidth;
    });
}

void TouchView::Draw(Engine::Platform::Window& window) {
    Engine::Platform::TouchControls* controls = window.ActiveTouchControls();
    if (controls == nullptr) {
        return;
    }
    const Engine::Platform::WindowSize size = window.GetSize();
    DrawControls(*controls, static_cast<float>(size.Width), static_cast<float>(size.Height));
}

void TouchView::DrawControls(Engine::Platform::TouchControls& controls, float width, float height) {
    if (m_renderer.StereoMode() == Engine::Render::StereoMode::Vr) {
        return;
    }
    // This must come before the first shape, which already multiplies by it. In the vr mode the
    // method has returned by now and the previous value stays.
    Opacity = controls.Opacity();
    const std::vector<Engine::Platform::TouchButton>& buttons = controls.Layout(width, height);
    // Last to first, so that the first button of the layout lies on top.
    for (auto button = buttons.rbegin(); button != buttons.rend(); ++button) {
        const Rect rectangle{button->Rect.X, button->Rect.Y, button->Rect.Width, button->Rect.Height};
        // The held state is looked up by action, so buttons that share an action look alike.
        DrawControl(rectangle, button->Label, controls.FindButton(button->ButtonAction) ? Held : Free);
    }
    DrawStick(controls, height);
}

void TouchView::DrawStick(const Engine::Platform::TouchControls& controls, float height) {
    const std::optional<Engine::Platform::TouchPoint> base = controls.StickOrigin();
    const std::optional<Engine::Platform::TouchPoint> finger = controls.MoveStickCentre();
    // The base stands at the stick's origin and the knob at the finger, so both points are needed
    // to draw either.
    if (!base || !finger) {
        return;
    }
    const float r = Engine::Platform::TouchControls::LayoutScale(StickFraction, StickMillimetres, height,
                                                                 controls.UnitsPerMillimetre());
    const Rect square = ToCanvas({base->X - r, base->Y - r, 2 * r, 2 * r});
    // A radius of half the width leaves the middle column 0 wide, so on a square only the four
    // corner cells are drawn and they join into a circle.
    RoundedRect(DiscTexture, square, square.Width * 0.5f, StickBaseColour);
    RoundedRect(RingTexture, square, square.Width * 0.5f, OutlineColour);
    const float k = r * KnobFraction;
    const Rect knob = ToCanvas({finger->X - k, finger->Y - k, 2 * k, 2 * k});
    RoundedRect(DiscTexture, knob, knob.Width * 0.5f, KnobColour);
}

void TouchView::DrawControl(const Rect& rectangle, const std::string& label, std::int32_t type,
                            std::optional<float> size) {
    const Rect c = ToCanvas(rectangle);
    float side = std::min(c.Width, c.Height);
    float labelHint = c.Height;
    // The size is a window length, so it goes through ToCanvas as a square before it is compared.
    // It can only reduce the values: for a 300 x 100 canvas panel and a size of 60 canvas units,
    // the corner radius is 15 instead of 25 and the label hint 60 instead of 100.
    if (size) {
        const Rect box = ToCanvas({rectangle.X, rectangle.Y, *size, *size});
        side = std::min(side, std::min(box.Width, box.Height));
        labelHint = std::min(labelHint, box.Height);
    }
    const float radius = side * CornerFraction;
    RoundedRect(DiscTexture, c, radius, ControlColour(type));
    RoundedRect(RingTexture, c, radius, OutlineColour);
    DrawLabel(LabelText(label), c, labelHint);
}

void TouchView::DrawLabelBox(const Rect& rectangle, const std::string& label) {
    const Rect c = ToCanvas(rectangle);
    // DrawLabel takes 30 % of its hint, so dividing here cancels that: a box 24 high gives a hint
    // of 80 and a text up to 24 high.
    DrawLabel(LabelText(label), c, c.Height / LabelHeightFraction);
}

void TouchView::DrawFrame(const Rect& rectangle) {
    const Rect c = ToCanvas(rectangle);
    const float radius = std::min(c.Width, c.Height) * 0.5f;
    RoundedRect(DiscTexture, c, radius, FramePanelColour);
    RoundedRect(RingTexture, c, radius, OutlineColour);
}

void TouchView::RoundedRect(std::int32_t texture, const Rect& rectangle, float radius, const Colour& colour) {
    const Colour tinted{colour.R, colour.G, colour.B, colour.A * Opacity};
    // The radius should be at most half the shorter side, or the middle cells get a negative size.
    // The three sizes add up to the full side, so a 200 x 60 panel of radius 30 has columns of 30,
    // 140 and 30 and rows of 30, 0 and 30.
    const std::array<float, 3> widths{radius, rectangle.Width - 2 * radius, radius};
    const std::array<float, 3> heights{radius, rectangle.Height - 2 * radius, radius};
    float y = rectangle.Y;
    for (std::size_t row = 0; row < 3; ++row) {
        float x = rectangle.X;
        for (std::size_t column = 0; column < 3; ++column) {
            // An empty middle cell is skipped, but x and y still advance by its size.
            if (widths[column] > 0 && heights[row] > 0) {
                m_renderer.DrawImage(texture, WhitePalette, {MaskSize, MaskSize}, SlicePieces[row * 3 + column],
                                     {x, y, widths[column], heights[row]}, tinted);
            }
            x += widths[column];
        }
        y += heights[row];
    }
}

void TouchView::DrawLabel(const std::string& text, const Rect& rectangle, float heightHint) {
    // All glyphs of the atlas stand on one baseline: its height is the font's line height.
    float lineHeight = m_font->AtlasSize.Y;
    // This and the width check below keep the divisors of the scale at 1 or more, for an atlas
    // without height and for an empty label.
    if (lineHeight < 2) {
        lineHeight = 1;
    }
    auto textWidth = static_cast<float>(m_font->MeasureText(text));
    if (textWidth < 2) {
        textWidth = 1;
    }
    // The tighter limit wins. With a hint of 60, a line height of 20, a rectangle 100 wide and a
    // text 140 wide, the height allows 0.9 and the width 0.5, so the text is drawn at 0.5, 70 wide
    // with 15 free on each side.
    const float scale =
        std::min(heightHint * LabelHeightFraction / lineHeight, rectangle.Width * LabelWidthFraction / textWidth);
    // The y passed is the lower edge of the centred line, hence half the sum of the two heights
    // and not half their difference.
    m_renderer.DrawText(*m_font, text, rectangle.X + (rectangle.Width - textWidth * scale) / 2,
                        rectangle.Y + (rectangle.Height + lineHeight * scale) / 2, scale, Opacity * LabelAlpha);
}

const std::string& TouchView::LabelText(const std::string& label) {
    const auto found = m_labels.find(label);
    if (found != m_labels.end()) {
        // The returned reference stays valid when later labels are added, because an unordered map
        // does not move its elements when it grows.
        return found->second;
    }
    std::string shown = label;
    // The cast is needed because a signed char is negative for such bytes and would never reach
    // 128. Replacement is by byte, so a two-byte UTF-8 letter shows as two question marks.
    std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; }, '?');
    return m_labels.emplace(label, std::move(shown)).first->second;
}

Rect TouchView::ToCanvas(const Rect& rectangle) const {
    const Vector2 first = m_renderer.WindowToCanvas({rectangle.X, rectangle.Y});
    const Vector2 second = m_renderer.WindowToCanvas({rectangle.X + rectangle.Width, rectangle.Y + rectangle.Height});
    return {first.X, first.Y, second.X - first.X, second.Y - first.Y};
}

} // namespace Qor::Game::Hud
