/*
 * Collects picture records by content key, where the first record wins and Take hands them over in
 * order.
 */
#include "game/assets/HdSource.h"

#include <utility>

namespace Qor::Game::HdTextures {

void UniqueSources::Add(HdSource source) {
    if (!m_sources.ContainsKey(source.key)) {
        const std::string key = source.key;
        m_sources.GetOrAdd(key) = std::move(source);
    }
}

std::vector<HdSource> UniqueSources::Take() {
    std::vector<HdSource> sources;
    sources.reserve(static_cast<std::size_t>(m_sources.Count()));
    for (auto&& entry : m_sources) {
        sources.push_back(std::move(entry.second));
    }
    // The moved-out records would still count as present, so the table is reset.
    m_sources = {};
    return sources;
}

} // namespace Qor::Game::HdTextures
