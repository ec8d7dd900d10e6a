/*
 * Opens an FTI archive from a path or from bytes in memory; Load reads the file and leaves the
 * index to FromBytes.
 */
#include "formats/pictures/Fti.h"

#include "formats/data/GameFiles.h"
#include "runtime/io/File.h"

namespace Qor::Formats {

std::shared_ptr<Fti> Fti::Load(const std::string& path) {
    return FromBytes(std::make_shared<const ByteVector>(File::ReadAllBytes(path)));
}

std::shared_ptr<Fti> Fti::FromBytes(std::shared_ptr<const ByteVector> bytes) {
    return std::make_shared<Fti>(ArchiveIndex::Read(std::move(bytes), GameFiles::FtiNameWidth));
}

} // namespace Qor::Formats
