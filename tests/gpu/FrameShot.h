#pragma once
// Renders one frame into a picture file and reads it back with PIL, the independent reader the
// GPU tests check their frames with.

#include "engine/render/Renderer.h"

#include "fixtures/PilImage.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::Tests {

inline PilImage RenderAndRead(Engine::Render::Renderer& renderer, const Engine::Render::View& view,
                              const Engine::Render::Colour& clear, const std::string& path) {
    renderer.RenderFrame(view, clear, path);
    PilImage image = ReadWithPil(path);
    EXPECT_TRUE(image.Ok) << image.Output;
    return image;
}

} // namespace Qor::Tests
