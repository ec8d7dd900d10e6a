#pragma once
// Gamma conversions between the palette's sRGB colours and glTF's linear base colours. Both use
// single-precision exponents (2.2 and the float quotient 1 / 2.2f), so a colour written by the
// exporter and read back by the model swap comes out as the exporter's float arithmetic made it.
// Alpha passes unchanged.

#include <array>

namespace Qor::Game::Mods {

using Rgba = std::array<float, 4>;

// R, G and B raised to the power 0.45454544.
Rgba LinearToSrgb(const Rgba& color);
// R, G and B raised to the power 2.2.
Rgba SrgbToLinear(const Rgba& color);

} // namespace Qor::Game::Mods
