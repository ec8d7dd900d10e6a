#pragma once
// The virtual 2D canvas: 360 units high with y growing downwards, as wide as the target's aspect
// ratio allows. It covers the whole render target, or each eye's image in stereo.

#include "engine/render/Rect.h"
#include "engine/render/StereoMode.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"

#include <cstdint>

namespace Qor::Engine::Render::Canvas {

inline constexpr float Height = 360;
// In the VR layout the canvas fills the middle 70 % of each eye's image.
inline constexpr float VrMargin = 0.21428573f;

// Target width / height, 4/3 while the height is 0; halved in the modes whose eye images are
// shown half as wide.
float AspectRatio(std::int32_t targetWidth, std::int32_t targetHeight, StereoMode mode);

// The orthographic projection of the canvas onto clip space for a canvas of that aspect.
Matrix4x4 Projection(float aspect, StereoMode mode);

// Where a rectangle of canvas units lies on a target (or eye image) of that size, in pixels:
// where the canvas projection puts it. The canvas spans the whole image, or its middle 70 % in
// the VR layout, and in the modes with a halved aspect a canvas unit is twice as wide as high.
Rect ToTargetPixels(const Rect& rect, std::int32_t targetWidth, std::int32_t targetHeight, StereoMode mode);

// The part of a canvas of the given width inside the window's safe area. The safe area's insets
// are scaled by 360 / window height and taken off the canvas edges; a window of zero height or
// a safe area covering it whole gives the whole canvas.
struct WindowArea {
    float Width = 0;
    float Height = 0;
    float SafeX = 0;
    float SafeY = 0;
    float SafeWidth = 0;
    float SafeHeight = 0;
};
Rect SafeRect(float canvasWidth, const WindowArea& window);

// A position in window units in canvas units; (0, 0) while the window's height is 0 or less.
Vector2 FromWindow(Vector2 position, std::int32_t windowHeight);

} // namespace Qor::Engine::Render::Canvas
