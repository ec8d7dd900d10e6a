#pragma once
// A BNI archive: the shared archive index with 12-character entry names, and cached decoding of
// its entries as textures and sprite animations. The caches are not synchronised.

#include "formats/pictures/IndexedArchive.h"
#include "formats/pictures/SpriteAnimation.h"
#include "formats/pictures/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Qor::Formats {

class Bni : public IndexedArchive {
public:
    explicit Bni(std::shared_ptr<ArchiveIndex> index) : IndexedArchive(std::move(index)) {}

    // Reads the whole file; Qor::FileNotFoundException when it is missing.
    static std::shared_ptr<Bni> Load(const std::string& path);
    static std::shared_ptr<Bni> FromBytes(std::shared_ptr<const ByteVector> bytes);


    // The single picture at the entry's position, decoded on first use.
    std::shared_ptr<const Texture> GetTexture(const std::string& name);
    // The sprite animation after the entry's first 4 bytes, created on first use.
    std::shared_ptr<const SpriteAnimation> GetSpriteAnimation(const std::string& name);

    // Adds or replaces an entry; the next look-up of that name decodes the new bytes.
    void Add(const std::string& name, ByteSpan data);

private:
    std::unordered_map<std::string, std::shared_ptr<const Texture>> m_textureCache;
    std::unordered_map<std::string, std::shared_ptr<const SpriteAnimation>> m_spriteCache;
};

} // namespace Qor::Formats
