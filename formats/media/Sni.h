#pragma once
// An SNI sound archive: a table of named entries, each a complete WAV file or another record
// (sprite animations, extra arena geometry). Entries keep their file order; names may repeat.

#include "formats/pictures/SpriteAnimation.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Formats {

class Sni {
public:
    struct Entry {
        std::string Name;
        std::int32_t Offset = 0; // file position of the data: the stored offset + 4
        std::int32_t Size = 0;
        std::int32_t Flags = 0; // bit 0: a looping sound
        std::int32_t Volume = 0;
    };

    // Reads a release archive (20-byte header); FileNotFoundException when it is missing.
    static std::shared_ptr<Sni> Load(const std::string& path);
    // Reads a beta demo archive (4-byte header); its names are upper-cased.
    static std::shared_ptr<Sni> ReadBeta(std::shared_ptr<const ByteVector> bytes);
    // Reads the table whose entry count is at countPosition; names are upper-cased unless the
    // count is at the release position.
    static std::shared_ptr<Sni> Read(std::shared_ptr<const ByteVector> bytes, std::int32_t countPosition);

    const std::vector<Entry>& Entries() const { return m_entries; }
    const std::shared_ptr<const ByteVector>& Bytes() const { return m_bytes; }

    // True when the entry's data begins with "RIFF".
    bool IsWave(const Entry& entry) const;
    // A copy of the entry's data.
    ByteVector GetBytes(const Entry& entry) const;
    // A new sprite animation over the first entry of that name (after its first 4 bytes);
    // empty when there is no such entry or it is a WAV.
    std::shared_ptr<const SpriteAnimation> GetSpriteAnimation(const std::string& name) const;

private:
    std::vector<Entry> m_entries;
    std::shared_ptr<const ByteVector> m_bytes;
};

} // namespace Qor::Formats
