#pragma once
// Reading a file of the data folder so that a missing or damaged file names itself: what the
// readers report (a missing file or folder, a file that cannot be read, a read past the end or a
// count that cannot fit, an absent archive entry, data or text that does not decode) leaves the
// read as one GameFileException whose text begins with the file's name relative to the data
// folder ("TRAVERSE/LEVEL3/LEVEL3.DTI: Specified argument was out of the range of valid
// values."). Every other exception, a fault of the program, passes unchanged.

#include "formats/data/QorData.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Qor::Formats {

class GameFileException : public std::runtime_error {
public:
    // The text is the relative name, ": " and the reader's message.
    GameFileException(std::string_view relative, std::string_view reason);

    // The file's name relative to the data folder.
    const std::string& File() const { return m_file; }

private:
    std::string m_file;
};

// Rethrows the exception being handled: a reader's failure as GameFileException naming the
// relative file, a GameFileException from a read nested inside unchanged (it names its own
// file), anything else unchanged. Only to be called from a handler.
[[noreturn]] void RethrowForGameFile(std::string_view relative);

// Runs work, which reads or decodes the relative game file (also an archive's entries after the
// archive was opened), and returns its result; a reader's failure leaves as GameFileException.
template <typename TWork>
decltype(auto) WithGameFile(std::string_view relative, TWork&& work) {
    try {
        return std::forward<TWork>(work)();
    } catch (...) {
        RethrowForGameFile(relative);
    }
}

// Calls read with the full path of the relative name under the data folder (resolved without
// regard to case) and returns its result; a reader's failure leaves as GameFileException.
template <typename TRead>
decltype(auto) ReadGameFile(const QorData& data, std::string_view relative, TRead&& read) {
    return WithGameFile(relative, [&]() -> decltype(auto) { return std::forward<TRead>(read)(data.GetPath(relative)); });
}

} // namespace Qor::Formats
