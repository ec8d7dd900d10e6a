/*
 * Reads an archive of named sounds and sprite animations: a count, a table of entries and the data
 * they point to. Load and ReadBeta differ in where the count lies, and both go through Read, which
 * keeps the whole file and builds the table. The lookups then find their data in those kept bytes
 * by an entry's offset.
 */
#include "formats/media/Sni.h"

#include "formats/data/GameFiles.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/io/File.h"
#include "runtime/text/String.h"

namespace Qor::Formats {
namespace {

constexpr std::int32_t NameWidth = 12;
// 12 bytes of name, two 16-bit fields and two 32-bit ones.
constexpr std::int64_t EntrySize = 24;
constexpr std::int32_t SpriteSkip = 4;

} // namespace

std::shared_ptr<Sni> Sni::Load(const std::string& path) {
    return Read(std::make_shared<const ByteVector>(File::ReadAllBytes(path)), GameFiles::SniCountPosition);
}

std::shared_ptr<Sni> Sni::ReadBeta(std::shared_ptr<const ByteVector> bytes) {
    return Read(std::move(bytes), GameFiles::BetaSniCountPosition);
}

std::shared_ptr<Sni> Sni::Read(std::shared_ptr<const ByteVector> bytes, std::int32_t countPosition) {
    auto sni = std::make_shared<Sni>();
    sni->m_bytes = std::move(bytes);
    // Has to read from the member, because the parameter has been moved from.
    BinaryReader reader(*sni->m_bytes, countPosition);
    const std::uint32_t count = static_cast<std::uint32_t>(reader.ReadInt32());
    // Multiplied in 64 bits so that a huge count cannot wrap, and tested before the table is
    // reserved.
    if (static_cast<std::int64_t>(count) * EntrySize > reader.Remaining()) {
        ThrowOutOfRange();
    }
    const bool upperCase = countPosition != GameFiles::SniCountPosition;
    sni->m_entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.Name = reader.ReadString(NameWidth);
        if (upperCase) {
            entry.Name = String::ToUpperInvariant(entry.Name);
        }
        entry.Flags = reader.ReadUInt16();
        entry.Volume = reader.ReadUInt16();
        // Added unsigned, so the sum wraps instead of overflowing; a stored 100 becomes 104.
        // Offsets are not checked until an entry is used.
        entry.Offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.ReadInt32()) + 4u);
        entry.Size = reader.ReadInt32();
        sni->m_entries.push_back(std::move(entry));
    }
    return sni;
}

bool Sni::IsWave(const Entry& entry) const {
    Formats::Bytes::Check(*m_bytes, entry.Offset, 4);
    return Formats::Bytes::StringAt(*m_bytes, entry.Offset, 4) == GameFiles::RiffMark;
}

ByteVector Sni::GetBytes(const Entry& entry) const {
    return Formats::Bytes::Slice(*m_bytes, entry.Offset, entry.Size);
}

std::shared_ptr<const SpriteAnimation> Sni::GetSpriteAnimation(const std::string& name) const {
    // Names must match exactly, case included, and the first match decides: if it is a wave, a
    // later entry of the same name is not tried.
    for (const Entry& entry : m_entries) {
        if (entry.Name != name) {
            continue;
        }
        if (IsWave(entry)) { // also checks that the entry's first 4 bytes lie in the file
            return nullptr;
        }
        return SpriteAnimation::Create(entry.Name, m_bytes, entry.Offset + SpriteSkip);
    }
    return nullptr;
}

} // namespace Qor::Formats
