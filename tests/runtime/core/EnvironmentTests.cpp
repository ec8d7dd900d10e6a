/*
 * Checks environment lookups, the program and data folders, and the clocks against the real
 * process. Environment variables and the AppContext override are state shared by the whole
 * process, so tests change them only through scoped objects that restore the earlier value on
 * destruction. Nested scopes therefore unwind in reverse order, and several tests rely on that.
 * Folder creation is tried inside a temporary folder.
 */
#include "runtime/core/AppContext.h"
#include "runtime/io/Directory.h"
#include "runtime/core/Environment.h"
#include "runtime/io/File.h"
#include "runtime/core/Stopwatch.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Qor {
namespace {

// Sets or removes an environment variable for one test and restores it afterwards.
class ScopedVariable {
public:
    // A null value removes the variable, while "" sets it to an empty string. Only the name
    // pointer is kept, so the name must outlive the object; the tests pass literals.
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = ::getenv(name)) {
            // Copied before the change, since setenv and unsetenv may invalidate the pointer that
            // getenv returned.
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(EnvironmentTests, EmptyVariableDiffersFromUnsetOne) {
    const ScopedVariable empty("QOR_TEST_EMPTY", "");
    const ScopedVariable unset("QOR_TEST_UNSET", nullptr);
    const ScopedVariable value("QOR_TEST_VALUE", "v=1");
    EXPECT_EQ(Environment::GetEnvironmentVariable("QOR_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(Environment::GetEnvironmentVariable("QOR_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(Environment::GetEnvironmentVariable("QOR_TEST_VALUE"), std::optional<std::string>("v=1"));
}

TEST(EnvironmentTests, BaseDirectoryIsTheFolderOfTheTestProgram) {
    char program[4096] = {};
    // readlink does not append a terminator. The zeroed buffer and the size reduced by one
    // guarantee that the path ends in a null character.
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof(program) - 1), 0);
    EXPECT_EQ(AppContext::GetBaseDirectory(), std::filesystem::path(program).parent_path().string());
}

TEST(EnvironmentTests, DataFoldersFollowXdgAndAreNeverRelative) {
    const ScopedVariable home("HOME", "/home/someone");
    {
        const ScopedVariable data("XDG_DATA_HOME", "/data/here");
        const ScopedVariable state("XDG_STATE_HOME", "/state/here");
        EXPECT_EQ(Environment::GetRoamingFolder(), "/data/here/qor-sdl");
        EXPECT_EQ(Environment::GetLocalFolder(), "/state/here/qor-sdl");
    }
    // Unset, empty and relative values are all treated alike: the folders fall back to the
    // defaults below HOME.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        const ScopedVariable data("XDG_DATA_HOME", ignored);
        const ScopedVariable state("XDG_STATE_HOME", ignored);
        EXPECT_EQ(Environment::GetRoamingFolder(), "/home/someone/.local/share/qor-sdl");
        EXPECT_EQ(Environment::GetLocalFolder(), "/home/someone/.local/state/qor-sdl");
    }
    // Hides the HOME set above until the end of the test. It is destroyed first, so HOME returns
    // to /home/someone and then to the value it had before the test. With no usable HOME or
    // XDG_DATA_HOME, the test fixes only that the result is absolute.
    const ScopedVariable noHome("HOME", "not/absolute");
    const ScopedVariable data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(Environment::GetRoamingFolder().front(), '/');
}

TEST(EnvironmentTests, OverrideRedirectsEveryFolderAndIsRestored) {
    const std::string real = AppContext::GetBaseDirectory();
    {
        // The three values are the base, roaming and local folders in that order; std::nullopt
        // leaves a folder at its real location.
        const AppContext::ScopedOverride outer({"/base", "/roaming", std::nullopt});
        EXPECT_EQ(AppContext::GetBaseDirectory(), "/base");
        EXPECT_EQ(Environment::GetRoamingFolder(), "/roaming/qor-sdl");
        EXPECT_NE(Environment::GetLocalFolder(), "/local/qor-sdl");
        {
            // An inner override replaces the outer one as a whole and does not merge with it. Its
            // base folder is std::nullopt, so the real folder comes back instead of "/base" until
            // the inner scope ends.
            const AppContext::ScopedOverride inner({std::nullopt, std::nullopt, "/local"});
            EXPECT_EQ(AppContext::GetBaseDirectory(), real);
            EXPECT_EQ(Environment::GetLocalFolder(), "/local/qor-sdl");
        }
        EXPECT_EQ(AppContext::GetBaseDirectory(), "/base");
    }
    EXPECT_EQ(AppContext::GetBaseDirectory(), real);
}

TEST(EnvironmentTests, FirstWritableFolderPrefersAWritableFolder) {
    Tests::TempFolder folder;
    const std::string preferred = folder / "program";
    Directory::CreateDirectory(preferred);
    // An existing writable folder is returned as it is, and the fallback is not even created.
    EXPECT_EQ(Environment::FirstWritableFolder(preferred, folder / "fallback"), preferred);
    EXPECT_FALSE(Directory::Exists(folder / "fallback"));

    // The program folder is missing here, so the fallback is created and returned in full.
    const std::string fallback = folder / "data/./qor-sdl";
    // The returned path is normalised: "data/./qor-sdl" comes back as "data/qor-sdl", with the
    // missing parent folder created too.
    EXPECT_EQ(Environment::FirstWritableFolder(folder / "none", fallback), folder / "data/qor-sdl");
    EXPECT_TRUE(Directory::Exists(folder / "data/qor-sdl"));
    EXPECT_FALSE(Directory::Exists(folder / "none"));
}

TEST(EnvironmentTests, ClocksAreMonotonicAndAgree) {
    // The order of these four reads is the test: the other two clocks must lie between the two
    // timestamps. Timestamps are in nanoseconds, and dividing rounds down, so 1999999 becomes 1
    // millisecond; rounding down both ends keeps the comparison valid.
    const std::int64_t before = Stopwatch::GetTimestamp();
    const std::int64_t milliseconds = Environment::TickCount64();
    const double seconds = Stopwatch::GetSeconds();
    const std::int64_t after = Stopwatch::GetTimestamp();
    EXPECT_LE(before, after);
    EXPECT_LE(before / 1000000, milliseconds);
    EXPECT_LE(milliseconds, after / 1000000);
    EXPECT_LE(static_cast<double>(before) / 1e9, seconds);
    EXPECT_LE(seconds, static_cast<double>(after) / 1e9);
}

} // namespace
} // namespace Qor
