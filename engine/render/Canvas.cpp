/*
 * Converts between window, render target and a canvas of fixed height whose width follows the
 * target's aspect. Projection and ToTargetPixels apply the same VR margin and must stay in step,
 * or pixel rectangles would drift from what is drawn.
 */
#include "engine/render/Canvas.h"

namespace Qor::Engine::Render::Canvas {

float AspectRatio(std::int32_t targetWidth, std::int32_t targetHeight, StereoMode mode) {
    // A target of zero height falls back to 4:3 instead of dividing by zero. 1920 x 1080 gives
    // 1.78, or 0.89 where the mode halves the aspect.
    float aspect = targetHeight == 0 ? 4.0f / 3.0f : static_cast<float>(targetWidth) / static_cast<float>(targetHeight);
    return CompositionOf(mode).AspectHalved ? aspect * 0.5f : aspect;
}

Matrix4x4 Projection(float aspect, StereoMode mode) {
    float width = aspect * Height;
    float m = mode == StereoMode::Vr ? VrMargin : 0.0f;
    // Bottom is passed as the larger value, so y grows downward. In VR the margin widens the view
    // on all four sides.
    return Matrix4x4::CreateOrthographicOffCenter(-m * width, width + m * width, Height + m * Height, -m * Height,
                                                  0.0f, 1.0f);
}

Rect ToTargetPixels(const Rect& rect, std::int32_t targetWidth, std::int32_t targetHeight, StereoMode mode) {
    float m = mode == StereoMode::Vr ? VrMargin : 0.0f;
    float aspect = AspectRatio(targetWidth, targetHeight, mode);
    float width = aspect * Height;
    // The target's height spans the canvas height plus a margin at both ends, hence 1 + 2m.
    float ky = static_cast<float>(targetHeight) / (Height * (1 + 2 * m));
    // The target's aspect over the canvas's: exactly 1, or 2 where the canvas aspect is halved.
    float kx = ky * (AspectRatio(targetWidth, targetHeight, StereoMode::Off) / aspect);
    return {(rect.X + m * width) * kx, (rect.Y + m * Height) * ky, rect.Width * kx, rect.Height * ky};
}

Rect SafeRect(float canvasWidth, const WindowArea& window) {
    Rect rect{0, 0, canvasWidth, Height};
    bool wholeWindow = window.SafeX == 0 && window.SafeY == 0 && window.SafeWidth == window.Width &&
                       window.SafeHeight == window.Height;
    if (window.Height <= 0 || wholeWindow) {
        return rect;
    }
    float k = Height / window.Height;
    auto units = [k](float value) { return value * k; };
    rect.X = units(window.SafeX);
    rect.Y = units(window.SafeY);
    // Subtracts the left and right insets from canvasWidth rather than scaling SafeWidth, so the
    // result fits the canvas width the caller passes.
    rect.Width = canvasWidth - units(window.Width - (window.SafeX + window.SafeWidth)) - units(window.SafeX);
    rect.Height = Height - units(window.Height - (window.SafeY + window.SafeHeight)) - units(window.SafeY);
    return rect;
}

Vector2 FromWindow(Vector2 position, std::int32_t windowHeight) {
    if (windowHeight <= 0) {
        return {0, 0};
    }
    // One factor taken from the height serves both axes.
    float k = Height / static_cast<float>(windowHeight);
    return {position.X * k, position.Y * k};
}

} // namespace Qor::Engine::Render::Canvas
