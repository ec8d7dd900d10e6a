#pragma once
// Reads back what a shown window holds on the X server. The read goes over SDL's own connection
// to the server, the one the Vulkan driver presents through, so the server answers it only after
// every image presented before it has reached the window.

#include "fixtures/PilImage.h"

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#if QOR_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <cstdint>
#include <string>

namespace Qor::Tests {

// Whether the window's pixels can be read here: a build with X11 and the window on an X server.
inline bool CanReadWindowPixels(SDL_Window* window) {
#if QOR_TEST_X11
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    return SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr) != nullptr &&
           SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0) != 0;
#else
    (void)window;
    return false;
#endif
}

// The window's pixels as RGB rows from the top; Ok is false (with the reason in Output) where
// they cannot be read or the server gives no image.
inline PilImage ReadWindowPixels(SDL_Window* window, int width, int height) {
    PilImage image;
    if (!CanReadWindowPixels(window)) {
        image.Output = "the window's pixels cannot be read here";
        return image;
    }
#if QOR_TEST_X11
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    auto* display = static_cast<Display*>(SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    const auto handle = static_cast<::Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    XImage* x = XGetImage(display, handle, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                          ZPixmap);
    if (x == nullptr) {
        image.Output = "XGetImage gave no image";
        return image;
    }
    // Each channel's mask gives its place in the pixel value, whatever the server's byte order.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & mask);
    };
    for (int y = 0; y < height; ++y) {
        for (int px = 0; px < width; ++px) {
            const unsigned long pixel = XGetPixel(x, px, y);
            image.Rgb.push_back(channel(pixel, x->red_mask));
            image.Rgb.push_back(channel(pixel, x->green_mask));
            image.Rgb.push_back(channel(pixel, x->blue_mask));
        }
    }
    XDestroyImage(x);
    image.Width = width;
    image.Height = height;
    image.Format = "X11";
    image.Ok = true;
#else
    (void)width;
    (void)height;
#endif
    return image;
}

} // namespace Qor::Tests
