#pragma once
// What the BNI and FTI archives share: an archive index and look-ups of its entries by name.

#include "formats/pictures/ArchiveIndex.h"

#include <memory>
#include <string>
#include <string_view>

namespace Qor::Formats {

class IndexedArchive {
public:
    explicit IndexedArchive(std::shared_ptr<ArchiveIndex> index) : m_index(std::move(index)) {}

    const std::shared_ptr<ArchiveIndex>& Index() const { return m_index; }

    bool Contains(std::string_view name) const { return m_index->Contains(name); }
    ByteVector GetBytes(std::string_view name) const { return m_index->GetBytes(name); }
    ByteVector GetText(std::string_view name) const { return m_index->GetText(name); }
    std::string GetString(std::string_view name, std::string_view defaultText) const {
        return m_index->GetString(name, defaultText);
    }

protected:
    std::shared_ptr<ArchiveIndex> m_index;
};

} // namespace Qor::Formats
