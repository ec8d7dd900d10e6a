#pragma once
// A texture table: named pictures and animated textures, plus named aliases that stand for a
// number instead of a picture. The same table occurs as a whole MTI file and inside arenas.

#include "runtime/io/Bytes.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Formats {

struct Texture;

class TextureArchive {
public:
    Dictionary<std::string, std::shared_ptr<const Texture>> Textures;
    Dictionary<std::string, std::int32_t> Aliases;

    // Reads the table whose entry offsets count from base and whose count stands after a header
    // of headerSize bytes. upperCaseNames maps a to z to capitals; remapIndexZero turns index 0 of
    // single pictures whose kind has bit 0 clear into 16. Entries whose offsets name the same
    // record and that decode it the same way decode it once: an entry under another name gets a
    // copy carrying its name while the table's copies stay within 2^24 pixels, and past that
    // shares the decoded texture, which keeps the first entry's name.
    static std::shared_ptr<const TextureArchive> Read(ByteSpan data, std::int32_t base, std::int32_t headerSize,
                                                      bool upperCaseNames, bool remapIndexZero);

    // Reads a whole MTI file of the release.
    static std::shared_ptr<const TextureArchive> Load(const std::string& path, bool remapIndexZero);
};

} // namespace Qor::Formats
