/*
 * Finds an embedded file by walking the table from the start; the closing entry's null name is
 * what ends the loop.
 */
#include "engine/render/EmbeddedFiles.h"

namespace Qor::Engine::Render {

std::optional<Qor::Formats::ByteSpan> EmbeddedFiles::Find(std::string_view name) {
    for (const EmbeddedFile* entry = Entries; entry->Name != nullptr; ++entry) {
        if (name == entry->Name) {
            return Qor::Formats::ByteSpan(entry->Data, static_cast<std::size_t>(entry->Size));
        }
    }
    return std::nullopt;
}

} // namespace Qor::Engine::Render
