#pragma once
// Texture coordinate of one triangle corner.

namespace Qor::Formats {

struct TexCoord {
    float U = 0;
    float V = 0;

    friend bool operator==(const TexCoord&, const TexCoord&) = default;
};

} // namespace Qor::Formats
