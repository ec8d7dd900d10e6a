/*
 * Sorts a failure by its type, using a rethrow inside a try block, so that one function can serve
 * every catch-all handler that knows the file's name.
 */
#include "formats/data/GameFile.h"

#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

namespace Qor::Formats {

GameFileException::GameFileException(std::string_view relative, std::string_view reason)
    : std::runtime_error(fmt::format("{}: {}", relative, reason)), m_file(relative) {}

void RethrowForGameFile(std::string_view relative) {
    try {
        // Raises the caller's current exception again so the handlers below can match it; a type
        // none of them lists leaves from here unchanged. With no exception being handled, this
        // would call std::terminate.
        throw;
    } catch (const GameFileException&) {
        throw;
    } catch (const std::out_of_range& failure) { // the bounds-checked reads, an absent key
        throw GameFileException(relative, failure.what());
    } catch (const Qor::FileNotFoundException& failure) {
        throw GameFileException(relative, failure.what());
    } catch (const Qor::DirectoryNotFoundException& failure) {
        throw GameFileException(relative, failure.what());
    } catch (const Qor::IOException& failure) {
        throw GameFileException(relative, failure.what());
    } catch (const Qor::InvalidDataException& failure) {
        throw GameFileException(relative, failure.what());
    } catch (const Qor::FormatException& failure) {
        throw GameFileException(relative, failure.what());
    }
}

} // namespace Qor::Formats
