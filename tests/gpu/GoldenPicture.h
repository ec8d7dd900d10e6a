#pragma once
// Comparison of a rendered picture with its reviewed golden picture in tests/gpu/golden. Running
// with QOR_RECORD_GOLDEN=1 writes the picture there for review instead of comparing.

#include "fixtures/PilImage.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Qor::Tests {

// Every channel of every pixel within the tolerance of the golden picture of that name, but for
// at most maxDifferent pixels (rasterisation at edges may move by a pixel).
inline void ExpectGoldenPicture(const PilImage& image, const std::string& name, int tolerance,
                                int maxDifferent = 0) {
    ASSERT_TRUE(image.Ok);
    const std::string path = std::string(QOR_SOURCE_DIR) + "/tests/gpu/golden/" + name + ".png";
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < image.Rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {image.Rgb[i], image.Rgb[i + 1], image.Rgb[i + 2], 255});
    }
    if (std::getenv("QOR_RECORD_GOLDEN") != nullptr) {
        File::WriteAllBytes(path, Formats::Png::Encode(image.Width, image.Height, rgba, false));
        GTEST_SKIP() << "recorded " << path;
    }
    ASSERT_TRUE(File::Exists(path)) << path;
    const Formats::Png::Image golden = Formats::Png::Decode(File::ReadAllBytes(path));
    ASSERT_EQ(golden.Width, image.Width);
    ASSERT_EQ(golden.Height, image.Height);
    int different = 0;
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(rgba[p + c] - golden.Pixels[p + c]) > tolerance) {
                ++different;
                break;
            }
        }
    }
    EXPECT_LE(different, maxDifferent) << name;
}

} // namespace Qor::Tests
