#pragma once
// An FTI archive: the shared archive index with 8-character entry names.

#include "formats/pictures/IndexedArchive.h"

#include <memory>
#include <string>
#include <string_view>

namespace Qor::Formats {

class Fti : public IndexedArchive {
public:
    explicit Fti(std::shared_ptr<ArchiveIndex> index) : IndexedArchive(std::move(index)) {}

    // Reads the whole file; Qor::FileNotFoundException when it is missing.
    static std::shared_ptr<Fti> Load(const std::string& path);
    static std::shared_ptr<Fti> FromBytes(std::shared_ptr<const ByteVector> bytes);
};

} // namespace Qor::Formats
