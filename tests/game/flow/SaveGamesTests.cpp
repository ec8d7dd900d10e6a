/*
 * Covers a saved game from its JSON text to its file in the saves folder. The SaveGame tests check
 * the exact text, the way back through Parse, and how Parse treats missing, wrong and oversized
 * values. The SaveGames tests then work on real files, each in its own temporary folder. Two rules
 * run through them: a name must not lead out of the saves folder, and a write that fails leaves
 * the earlier save as it was.
 */
#include "FileSizeLimit.h"
#include "fixtures/TempFolder.h"

#include "game/run/GameState.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <ctime>
#include <limits>

namespace Qor::Game::Flow {
namespace {

void SetWriteTime(const std::string& path, std::time_t seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    // A fatal assertion returns from the function it stands in, so this helper has to return void,
    // and a failure here does not end the calling test.
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// Sets the type, level and a fixed time; the other fields keep their defaults, which the exact
// text in the first test then shows: health 100, no deaths, strike unused.
SaveGame LevelStartSave() {
    SaveGame save;
    save.Type = SaveGame::LevelStart;
    save.Level = 7;
    save.Time = "2024-03-09T07:05:02";
    return save;
}

TEST(SaveGameTests, ALevelStartSaveReadsExactly) {
    EXPECT_EQ(SaveGame::ToJson(LevelStartSave()),
              R"({"type":3,"level":7,"health":100,"deaths":0,"strike_used":false,"time":"2024-03-09T07:05:02"})");
    SaveGame quick = LevelStartSave();
    quick.Type = SaveGame::InLevel;
    // The uneven spacing is deliberate: the snapshot goes into the text exactly as given, not
    // parsed and written again.
    quick.Snapshot = R"({"b": [1, 2],"a":"x"})";
    EXPECT_EQ(SaveGame::ToJson(quick), R"({"type":1003,"level":7,"health":100,"deaths":0,"strike_used":false,)"
                                       R"("time":"2024-03-09T07:05:02","snapshot":{"b": [1, 2],"a":"x"}})");
}

TEST(SaveGameTests, TimeIsTheLocalTimeInItsFixedForm) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so 2 is March.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 2;
    // -1 lets mktime work out daylight saving itself, so the hour comes back as 7 in the local
    // zone of whichever machine runs the test.
    local.tm_isdst = -1;
    EXPECT_EQ(SaveGame::TimeText(std::mktime(&local)), "2024-03-09T07:05:02");

    GameState state;
    state.Level = 4;
    state.Deaths = 2;
    state.StrikeUsed = true;
    const SaveGame save = SaveGame::FromState(state, SaveGame::AtBriefing);
    EXPECT_EQ(save.Type, SaveGame::AtBriefing);
    EXPECT_EQ(save.Level, 4);
    EXPECT_EQ(save.Deaths, 2);
    EXPECT_TRUE(save.StrikeUsed);
    EXPECT_EQ(save.Health, 100);
    // The current time cannot be compared exactly, so only its length is: 10 for the date, 1 for
    // the T and 8 for the clock.
    EXPECT_EQ(save.Time.size(), 19u);
    EXPECT_FALSE(save.Snapshot);
}

TEST(SaveGameTests, EveryFieldRoundTripsWithAndWithoutASnapshot) {
    SaveGame save;
    save.Type = SaveGame::InLevel;
    save.Level = 8;
    save.Health = 37;
    save.Deaths = 5;
    save.StrikeUsed = true;
    // The quotes, the non-ASCII letter and the line break must survive being written as a JSON
    // string and read back.
    save.Time = "Zeit \"ü\"\n";
    for (const std::optional<std::string>& snapshot :
         {std::optional<std::string>(), std::optional<std::string>(R"({ "objects" : [ {"z":1,"a":2.5} ] , "hash" : 7 })")}) {
        save.Snapshot = snapshot;
        const auto read = SaveGame::Parse(SaveGame::ToJson(save));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Type, save.Type);
        EXPECT_EQ(read->Level, save.Level);
        EXPECT_EQ(read->Health, save.Health);
        EXPECT_EQ(read->Deaths, save.Deaths);
        EXPECT_EQ(read->StrikeUsed, save.StrikeUsed);
        EXPECT_EQ(read->Time, save.Time);
        if (snapshot) {
            // The same value, written compactly with sorted keys.
            EXPECT_EQ(read->Snapshot, R"({"hash":7,"objects":[{"a":2.5,"z":1}]})");
        } else {
            EXPECT_FALSE(read->Snapshot);
        }
    }
}

TEST(SaveGameTests, ParseTable) {
    struct Case {
        const char* Text;
        bool Valid;
        // The defaults are what Parse is expected to use for absent fields, so a row names only
        // what differs. Level 0 stands in rows that are not valid and is never compared.
        std::int32_t Type = 3, Level = 0, Health = 100, Deaths = 0;
        bool Strike = false;
        const char* Time = "";
        bool HasSnapshot = false;
    };
    // Only level can make a well-formed object invalid: it must be a number from 3 to 8. A wrong
    // kind elsewhere falls back to the default, as with the type "1003", which stays 3. Fractions
    // are cut towards zero (8.99 gives 8, -7.9 gives -7), and numbers too large are held at the
    // 32-bit limits, so 1e12 becomes 2147483647. A snapshot counts only if it is an object, even
    // an empty one.
    const Case cases[] = {
        {R"({"level":4})", true, 3, 4},
        {R"({"level":9})", false},
        {R"({"level":2})", false},
        {R"({"level":"7"})", false},
        {R"({"level":8.99})", true, 3, 8},
        {R"({"level":3.0,"type":1e12,"health":-1e12,"deaths":-7.9})", true, 2147483647, 3, -2147483647 - 1, -7},
        {R"({"level":-2147483648})", false},
        {R"({"level":5,"strike_used":1})", true, 3, 5},
        {R"({"level":5,"strike_used":"true"})", true, 3, 5},
        {R"({"level":5,"strike_used":true,"time":"T"})", true, 3, 5, 100, 0, true, "T"},
        {R"({"level":5,"time":12,"type":"1003","health":null})", true, 3, 5},
        {R"({"level":5,"snapshot":[]})", true, 3, 5},
        {R"({"level":5,"snapshot":"x"})", true, 3, 5},
        {R"({"level":5,"snapshot":{}})", true, 3, 5, 100, 0, false, "", true},
        {R"([{"level":5}])", false},
        {R"({"level":5)", false},
        {"", false},
        {"\"level\"", false},
    };
    for (const Case& c : cases) {
        const auto save = SaveGame::Parse(c.Text);
        ASSERT_EQ(save.has_value(), c.Valid) << c.Text;
        if (!save) {
            continue;
        }
        EXPECT_EQ(save->Type, c.Type) << c.Text;
        EXPECT_EQ(save->Level, c.Level) << c.Text;
        EXPECT_EQ(save->Health, c.Health) << c.Text;
        EXPECT_EQ(save->Deaths, c.Deaths) << c.Text;
        EXPECT_EQ(save->StrikeUsed, c.Strike) << c.Text;
        EXPECT_EQ(save->Time, c.Time) << c.Text;
        EXPECT_EQ(save->Snapshot.has_value(), c.HasSnapshot) << c.Text;
    }
}

TEST(SaveGamesTests, WriteReadListAndDeleteInTheSavesFolder) {
    Qor::Tests::TempFolder user;
    SaveGames saves(user.Path());
    EXPECT_EQ(saves.Folder(), user / "saves");
    EXPECT_EQ(saves.PathOf("A"), user / "saves/A.sav");
    // Before the first write, listing, deleting, reading and asking for the newest save must all
    // cope with having nothing there.
    EXPECT_TRUE(saves.List().empty());
    saves.Delete("A");
    EXPECT_FALSE(saves.Read("A"));
    EXPECT_FALSE(saves.Newest(std::nullopt));

    ASSERT_TRUE(saves.Write("b", LevelStartSave()));
    ASSERT_TRUE(saves.Write("A", LevelStartSave()));
    ASSERT_TRUE(saves.Write("LASTGAME", LevelStartSave()));
    Qor::File::WriteAllText(user / "saves/broken.sav", "{\"level\":1}");
    Qor::File::WriteAllText(user / "saves/notes.txt", "{}");
    Qor::File::WriteAllText(user / "saves/upper.SAV", "{}");
    // Listing goes by the file name alone, so the unreadable "broken" is included, while .txt and
    // the upper-case .SAV are not. The order is by byte value, which puts "LASTGAME" before "b".
    EXPECT_EQ(saves.List(), (std::vector<std::string>{"A", "LASTGAME", "b", "broken"}));
    EXPECT_EQ(Qor::File::ReadAllText(saves.PathOf("A")), SaveGame::ToJson(LevelStartSave()));
    ASSERT_TRUE(saves.Read("A"));
    EXPECT_EQ(saves.Read("A")->Time, "2024-03-09T07:05:02");
    EXPECT_FALSE(saves.Read("broken"));

    // A byte-order mark in front is dropped.
    Qor::File::WriteAllText(user / "saves/bom.sav", "\xEF\xBB\xBF{\"level\":6}");
    ASSERT_TRUE(saves.Read("bom"));
    EXPECT_EQ(saves.Read("bom")->Level, 6);

    saves.Delete("A");
    EXPECT_FALSE(Qor::File::Exists(saves.PathOf("A")));
    EXPECT_FALSE(saves.Read("A"));
}

TEST(SaveGamesTests, NewestPrefersTheNamedSaveThenTheLatestWrite) {
    Qor::Tests::TempFolder user;
    SaveGames saves(user.Path());
    ASSERT_TRUE(saves.Write("A", LevelStartSave()));
    ASSERT_TRUE(saves.Write("C", LevelStartSave()));
    // The times are set by hand because two writes in a row may get the same time from the file
    // system.
    SetWriteTime(saves.PathOf("A"), 1000000);
    SetWriteTime(saves.PathOf("C"), 2000000);
    // There is no save B, so the choice falls to the latest write.
    EXPECT_EQ(saves.Newest(std::string("B")), "C");
    EXPECT_EQ(saves.Newest(std::nullopt), "C");
    EXPECT_EQ(saves.Newest(std::string("A")), "A");
    // With equal times the answer is A, the name that sorts first.
    SetWriteTime(saves.PathOf("C"), 1000000);
    EXPECT_EQ(saves.Newest(std::string("B")), "A");
}

TEST(SaveGamesTests, NamesThatLeaveTheFolderAreRefused) {
    Qor::Tests::TempFolder user;
    SaveGames saves(user.Path() + "/inner");
    const SaveGame save = LevelStartSave();
    ASSERT_TRUE(saves.Write("X", save));
    Qor::File::WriteAllText(user / "outside.sav", SaveGame::ToJson(save));
    // Either kind of slash is refused, and so is ".." anywhere, even in "x..y", which names no
    // other folder. A single dot, as in "x.y" below, is allowed.
    for (const char* name : {"../outside", "..", "a/b", "a\\b", "/tmp/x", "sub/../X", "x..y"}) {
        EXPECT_FALSE(SaveGames::IsValidName(name)) << name;
        EXPECT_FALSE(saves.Write(name, save)) << name;
        EXPECT_FALSE(saves.Read(name)) << name;
        EXPECT_THROW(saves.PathOf(name), Qor::ArgumentException) << name;
        // Delete ignores a refused name, where PathOf throws.
        saves.Delete(name);
    }
    EXPECT_TRUE(Qor::File::Exists(user / "outside.sav"));
    // A refused name counts like a save that does not exist, so the latest one is given.
    EXPECT_EQ(saves.Newest(std::string("../outside")), "X");
    for (const char* name : {"LASTGAME", "a_1$", "", "x.y"}) {
        EXPECT_TRUE(SaveGames::IsValidName(name)) << name;
    }
}

TEST(SaveGamesTests, ASnapshotThatIsNotAnObjectIsNotWritten) {
    Qor::Tests::TempFolder user;
    SaveGames saves(user.Path());
    SaveGame save = LevelStartSave();
    save.Type = SaveGame::InLevel;
    // An array, a cut-off object, a number, an empty text, and two objects in a row: the whole
    // text has to be one JSON object.
    for (const char* snapshot : {"[1,2]", "{\"a\":", "7", "", "{} {}"}) {
        save.Snapshot = snapshot;
        EXPECT_FALSE(saves.Write("Q", save)) << snapshot;
    }
    EXPECT_FALSE(Qor::File::Exists(saves.PathOf("Q")));
    save.Snapshot = "{\"a\":1}";
    EXPECT_TRUE(saves.Write("Q", save));
    ASSERT_TRUE(saves.Read("Q"));
    EXPECT_EQ(saves.Read("Q")->Snapshot, "{\"a\":1}");
}

TEST(SaveGamesTests, AFailedWriteLeavesTheOldSaveWhole) {
    Qor::Tests::TempFolder user;
    SaveGames saves(user.Path());
    ASSERT_TRUE(saves.Write("Q", LevelStartSave()));
    const std::string before = Qor::File::ReadAllText(saves.PathOf("Q"));

    SaveGame big = LevelStartSave();
    big.Type = SaveGame::InLevel;
    // 64 KiB of padding cannot fit under the limit of 4096 bytes, so the write is bound to fail.
    big.Snapshot = "{\"pad\":\"" + std::string(64 * 1024, 'x') + "\"}";
    EXPECT_FALSE(Qor::Tests::WriteUnderFileSizeLimit(4096, [&] { return saves.Write("Q", big); }));
    EXPECT_EQ(Qor::File::ReadAllText(saves.PathOf("Q")), before);
    // The old save is the only file left, so the failed write leaves no partial file beside it.
    EXPECT_EQ(Qor::Directory::GetFiles(saves.Folder()), (std::vector<std::string>{saves.PathOf("Q")}));
    // The same write without the limit succeeds.
    EXPECT_TRUE(saves.Write("Q", big));
    // The snapshot is already compact with a single key, so reading does not change its length and
    // the sizes can be compared.
    EXPECT_EQ(saves.Read("Q")->Snapshot->size(), big.Snapshot->size());

    // A saves folder that cannot be made is a failure, not an exception.
    Qor::File::WriteAllText(user / "file", "");
    // The user folder given here is a plain file, so no saves folder can be made below it.
    EXPECT_FALSE(SaveGames(user / "file").Write("Q", big));
}

TEST(SaveGamesTests, AFailedWriteSaysWhy) {
    Qor::Tests::TempFolder user;
    SaveGames saves(user.Path());
    SaveGame save = LevelStartSave();
    // TryWrite gives the reason for a failure and nullopt for success, the opposite sense of the
    // bool from Write.
    EXPECT_EQ(saves.TryWrite("../X", save), "the name leaves the saves folder");
    // A folder standing where the file would go: the file system's reason, naming the file.
    Qor::Directory::CreateDirectory(saves.PathOf("ABC"));
    const std::optional<std::string> folder = saves.TryWrite("ABC", save);
    ASSERT_TRUE(folder.has_value());
    // The rest of the reason depends on the system, so only the file's name is looked for.
    EXPECT_NE(folder->find("ABC.sav"), std::string::npos) << *folder;
    save.Type = SaveGame::InLevel;
    save.Snapshot = "[1]";
    EXPECT_EQ(saves.TryWrite("Q", save), "the level snapshot is not a JSON object");
    save.Snapshot = "{}";
    EXPECT_EQ(saves.TryWrite("Q", save), std::nullopt);
    EXPECT_TRUE(saves.Read("Q").has_value());
}

} // namespace
} // namespace Qor::Game::Flow
