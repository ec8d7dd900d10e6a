#pragma once
// Files compiled into the program: the window icon and the shader programs. The build writes
// the table; nothing is read from disk at run time.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Qor::Engine::Render {

struct EmbeddedFile {
    const char* Name;
    const std::uint8_t* Data;
    std::uint64_t Size;
};

class EmbeddedFiles {
public:
    // The table in build order, ending with an entry without a name.
    static const EmbeddedFile Entries[];

    // The bytes of the first entry whose name equals the text exactly; none when there is none.
    static std::optional<Qor::Formats::ByteSpan> Find(std::string_view name);
};

// Names of the embedded files.
namespace EmbeddedNames {
inline constexpr std::string_view Icon = "icon.png";
inline constexpr std::string_view ShaderFolder = "shaders/";
inline constexpr std::string_view VertexSuffix = ".vs";
inline constexpr std::string_view PixelSuffix = ".ps";
} // namespace EmbeddedNames

} // namespace Qor::Engine::Render
