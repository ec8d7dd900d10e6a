/*
 * Rethrows the given exception so that the typed handlers can catch it and return its text; a type
 * without a handler here keeps propagating, so the caller needs no test of its own.
 */
#include "game/mods/FileFamily.h"

#include "runtime/core/Exceptions.h"

#include <filesystem>

namespace Qor::Game::Mods {

std::string FileFamilyMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IOException& e) {
        return e.what();
    } catch (const FileNotFoundException& e) {
        return e.what();
    } catch (const DirectoryNotFoundException& e) {
        return e.what();
    } catch (const std::filesystem::filesystem_error& e) {
        return e.what();
    } catch (const InvalidDataException& e) {
        return e.what();
    }
}

} // namespace Qor::Game::Mods
