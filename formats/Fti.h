#pragma once
// An FTI archive: the shared archive index with 8-character entry names.

#include "formats/ArchiveIndex.h"

#include <memory>
#include <string>
#include <string_view>

namespace Qor::Formats {

class Fti {
public:
    explicit Fti(std::shared_ptr<ArchiveIndex> index) : m_index(std::move(index)) {}

    // Reads the whole file; Qor::FileNotFoundException when it is missing.
    static std::shared_ptr<Fti> Load(const std::string& path);
    static std::shared_ptr<Fti> FromBytes(std::shared_ptr<const ByteVector> bytes);

    const std::shared_ptr<ArchiveIndex>& Index() const { return m_index; }

    bool Contains(std::string_view name) const { return m_index->Contains(name); }
    ByteVector GetBytes(std::string_view name) const { return m_index->GetBytes(name); }
    ByteVector GetText(std::string_view name) const { return m_index->GetText(name); }
    std::string GetString(std::string_view name, std::string_view defaultText) const {
        return m_index->GetString(name, defaultText);
    }

private:
    std::shared_ptr<ArchiveIndex> m_index;
};

} // namespace Qor::Formats
