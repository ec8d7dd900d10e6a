/*
 * Opens BNI archives and decodes entries on demand, keeping the results by name in one cache per
 * kind. Both getters go through the same helper, and their builders consult the index only when
 * the cache has nothing to give. Add clears the name from both caches, while objects already
 * handed out live on through their shared pointers.
 */
#include "formats/pictures/Bni.h"

#include "formats/data/GameFiles.h"
#include "runtime/io/File.h"

namespace Qor::Formats {
namespace {

// The cached object of the name, or the one make builds, stored under the name. A failed build
// caches nothing, so the next call tries again.
template <typename Cache, typename Make>
typename Cache::mapped_type CachedOrMade(Cache& cache, const std::string& name, Make&& make) {
    const auto [slot, added] = cache.try_emplace(name);
    if (slot->second) {
        return slot->second;
    }
    try {
        // The slot iterator must outlive this call, so make must not insert into the same cache: a
        // rehash would invalidate it.
        slot->second = make();
    } catch (...) {
        if (added) {
            cache.erase(slot);
        }
        throw;
    }
    return slot->second;
}

} // namespace

std::shared_ptr<Bni> Bni::Load(const std::string& path) {
    return FromBytes(std::make_shared<const ByteVector>(File::ReadAllBytes(path)));
}

std::shared_ptr<Bni> Bni::FromBytes(std::shared_ptr<const ByteVector> bytes) {
    return std::make_shared<Bni>(ArchiveIndex::Read(std::move(bytes), GameFiles::BniNameWidth));
}

std::shared_ptr<const Texture> Bni::GetTexture(const std::string& name) {
    return CachedOrMade(m_textureCache, name, [&] {
        const ArchiveIndex::Entry& entry = m_index->Find(name);
        return Texture::Read(name, *m_index->Bytes(), entry.Offset);
    });
}

std::shared_ptr<const SpriteAnimation> Bni::GetSpriteAnimation(const std::string& name) {
    return CachedOrMade(m_spriteCache, name, [&] {
        const ArchiveIndex::Entry& entry = m_index->Find(name);
        // Added in 64 bits, as an offset close to INT32_MAX would overflow.
        std::int64_t base = std::int64_t{entry.Offset} + 4;
        if (base > INT32_MAX) {
            ThrowOutOfRange();
        }
        return SpriteAnimation::Create(name, m_index->Bytes(), static_cast<std::int32_t>(base));
    });
}

void Bni::Add(const std::string& name, ByteSpan data) {
    // Goes first, so that if it throws the cached objects are still there.
    m_index->Add(name, data);
    m_textureCache.erase(name);
    m_spriteCache.erase(name);
}

} // namespace Qor::Formats
