/*
 * Drives the manifest code through real files: a test writes a literal manifest.txt into a
 * temporary mod folder, runs Load, OpenOrCreate, ParseLine or Save, then checks the returned
 * object and what is on disk. Load gives a null pointer when the settings are unusable, but only
 * drops single entry lines it cannot read. OpenOrCreate compares the stored settings with the
 * asked ones and deletes the listed pictures when they differ, which is why the paths that entries
 * may hold are tested so closely. The Save tests load their own output again, so writer and reader
 * have to change together.
 */
#include "game/hdtextures/HdManifest.h"

#include "fixtures/TempFolder.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::HdTextures {
namespace {

using Qor::Tests::TempFolder;

// Must stay equal to the model text in the manifest lines below. If the two drift apart, the test
// that keeps an entry turns into one that deletes it.
constexpr const char* General = "realesrgan-x4plus";

// A mod folder with a manifest of the given lines and the files its entries name.
class HdManifestTests : public testing::Test {
protected:
    // Replaces the whole file, so a loop can write one manifest after another without earlier
    // lines leaking into the next case.
    void WriteManifest(const std::vector<std::string>& lines) { File::WriteAllLines(m_mod / "manifest.txt", lines); }

    void MakeFile(const std::string& relative) {
        const std::string path = m_mod / relative;
        // Entry files lie in subfolders such as textures/LEVEL1, which must exist before the file
        // can be written. The content is no real picture, because these tests only ask whether the
        // file is there.
        Directory::CreateDirectory(Path::GetDirectoryName(path));
        File::WriteAllText(path, "png");
    }

    // Keys of the live entries in slot order.
    static std::vector<std::string> Keys(const HdManifest& manifest) {
        std::vector<std::string> keys;
        // The order of iteration is part of the result, so comparing these vectors checks the
        // slots as well as which keys are present.
        for (const auto& [key, entry] : manifest.entries) {
            keys.push_back(key);
        }
        return keys;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the manifest or
    // pictures of another.
    TempFolder m_mod;
};

// A manifest without entries is still a manifest: Load returns an object with a count of 0, not
// the null pointer that stands for an unusable file.
TEST_F(HdManifestTests, SettingLinesOnlyGiveAnEmptyManifestThatIsKept) {
    WriteManifest({"format=1", "model=realesrgan-x4plus", "scale=2"});
    const std::shared_ptr<HdManifest> loaded = HdManifest::Load(m_mod.Path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->format, 1);
    EXPECT_EQ(loaded->model, General);
    EXPECT_EQ(loaded->scale, 2);
    EXPECT_EQ(loaded->entries.Count(), 0);

    // With an entry, keeping shows: the same model and scale keep the entry and its file.
    WriteManifest({"format=1", "model=realesrgan-x4plus", "scale=2", "00112233aabbccdd 3 ST1 8 8 1 textures/a.png"});
    // Has to exist before OpenOrCreate runs, otherwise the last check could not tell a kept
    // picture from one that was never there.
    MakeFile("textures/a.png");
    const std::shared_ptr<HdManifest> kept = HdManifest::OpenOrCreate(m_mod.Path(), General, 2);
    EXPECT_EQ(Keys(*kept), (std::vector<std::string>{"00112233aabbccdd"}));
    EXPECT_TRUE(File::Exists(m_mod / "textures/a.png"));
}

TEST_F(HdManifestTests, AnotherFormatModelOrScaleDeletesEveryListedFile) {
    // Both lines are well formed and use different folders, so the settings alone decide whether
    // their files go.
    const std::vector<std::string> entries = {"0000000000000001 1 A 4 4 1 textures/LEVEL1/a.png",
                                              "0000000000000002 0 B 4 4 2 images/b.png"};
    struct Row {
        const char* kind;
        std::vector<std::string> settings;
    };
    // Measured against format 1, General and scale 2, each row is off in one setting. A missing
    // model line counts as another model, yet the entries after it are still read, since their
    // files get deleted too.
    const std::vector<Row> rows = {
        {"scale 4 against 2", {"format=1", "model=realesrgan-x4plus", "scale=4"}},
        {"format 2", {"format=2", "model=realesrgan-x4plus", "scale=2"}},
        {"no model line", {"format=1", "scale=2"}},
        {"another model", {"format=1", "model=realesr-animevideov3", "scale=2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        std::vector<std::string> lines = row.settings;
        lines.insert(lines.end(), entries.begin(), entries.end());
        WriteManifest(lines);
        // Made again for each row, because the row before has deleted the two listed files.
        MakeFile("textures/LEVEL1/a.png");
        MakeFile("images/b.png");
        MakeFile("images/unlisted.png");

        const std::shared_ptr<HdManifest> fresh = HdManifest::OpenOrCreate(m_mod.Path(), General, 2);
        ASSERT_TRUE(fresh);
        // The new manifest carries the asked settings, not those of the file: the first row stores
        // scale 4 and still ends with 2.
        EXPECT_EQ(fresh->format, 1);
        EXPECT_EQ(fresh->model, General);
        EXPECT_EQ(fresh->scale, 2);
        EXPECT_EQ(fresh->entries.Count(), 0);
        EXPECT_FALSE(File::Exists(m_mod / "textures/LEVEL1/a.png"));
        EXPECT_FALSE(File::Exists(m_mod / "images/b.png"));
        // A file that no entry names is never deleted.
        EXPECT_TRUE(File::Exists(m_mod / "images/unlisted.png"));
    }
}

TEST_F(HdManifestTests, UnusableManifestsLoadAsNone) {
    // Runs before the first WriteManifest, so this is the case of a folder with no manifest at
    // all.
    EXPECT_FALSE(HdManifest::Load(m_mod.Path()));
    struct Row {
        std::vector<std::string> lines;
        bool usable;
    };
    // Format and scale must both be present and be numbers. The last row shows what does not stop
    // a load: blanks and a plus sign around the format, a negative scale, and a format given
    // twice.
    const std::vector<Row> rows = {
        {{"format=1", "model=m"}, false},
        {{"model=m", "scale=2"}, false},
        {{"format=1", "scale=two"}, false},
        {{"format=one", "scale=2"}, false},
        {{"format= +1 ", "scale=-2", "format=1"}, true},
    };
    for (const Row& row : rows) {
        WriteManifest(row.lines);
        // The pointer converts to bool only explicitly, hence the cast. The message prints two
        // lines, so every row needs at least two.
        EXPECT_EQ(static_cast<bool>(HdManifest::Load(m_mod.Path())), row.usable) << row.lines[0] << " " << row.lines[1];
    }
    // A missing manifest starts afresh.
    File::Delete(m_mod / "manifest.txt");
    const std::shared_ptr<HdManifest> fresh = HdManifest::OpenOrCreate(m_mod.Path(), General, 4);
    EXPECT_EQ(fresh->scale, 4);
    EXPECT_EQ(fresh->entries.Count(), 0);
}

TEST_F(HdManifestTests, ParseLineTakesSevenPlainFields) {
    // The order is key, level, name, width, height, frame count, file, with one space between
    // fields. This line gives level 3, width 16, height 8 and 4 frames.
    const auto entry = HdManifest::ParseLine("0123456789abcdef 3 ST1.B 16 8 4 textures/LEVEL3/ST1.B@0123456789abcdef.png");
    ASSERT_TRUE(entry);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(*entry, (HdManifest::Entry{"0123456789abcdef", 3, "ST1.B", 16, 8, 4,
                                         "textures/LEVEL3/ST1.B@0123456789abcdef.png"}));
    // Zero is the lower limit for level, width, height and frame count; the list below shows -1
    // being refused.
    EXPECT_TRUE(HdManifest::ParseLine("0123456789abcdef 0 n 0 0 0 images/x.png"));

    // Grouped by what is wrong: the number of fields, the numbers, the file path, then the key and
    // name. Paths matter most, because OpenOrCreate deletes what entries name: absolute paths,
    // drive letters, dot segments and empty segments are refused, with backslashes as well as
    // slashes. A line ending in a space has an empty seventh field and is refused too.
    const std::vector<std::string> skipped = {
        "0123456789abcdef 0 n 1 1 1 f x",          // eight fields
        "0123456789abcdef 0 n 1 1 f",              // six fields
        "0123456789abcdef 0 n 1 1 -1 f",           // a frame count of -1
        "0123456789abcdef -1 n 1 1 1 f",           // a negative level
        "0123456789abcdef 0 n 1 x 1 f",            // a height that is no number
        "0123456789abcdef  0 n 1 1 1 f",           // a doubled space
        "0123456789abcdef 0 n 1 1 1 ../../victim", // a file outside the mod folder
        "0123456789abcdef 0 n 1 1 1 /tmp/victim",
        "0123456789abcdef 0 n 1 1 1 \\tmp\\victim",
        "0123456789abcdef 0 n 1 1 1 C:/victim",
        "0123456789abcdef 0 n 1 1 1 a\\..\\..\\victim",
        "0123456789abcdef 0 n 1 1 1 textures/../../victim",
        "0123456789abcdef 0 n 1 1 1 textures//a.png",
        "0123456789abcdef 0 n 1 1 1 ./a.png",
        "0123456789abcdef 0 n 1 1 1 textures/.",
        "0123456789abcdef 0 n 1 1 1 textures/",
        "0123456789abcdef 0 n 1 1 1 a\tb.png",
        "0123456789abcdef 0 n 1 1 1 ",
        "k 0 n 1 1 1 f",                           // a key that is no content key
        "0123456789abcde 0 n 1 1 1 f",             // fifteen digits
        "0123456789ABCDEF 0 n 1 1 1 f",            // upper case
        "0123456789abcdeg 0 n 1 1 1 f",
        "0123456789abcdef 0 n=m 1 1 1 f",          // read back as a setting line
        "0123456789abcdef\r 0 n 1 1 1 f",          // split by the line reader
        "0123456789abcdef 0 n\x01 1 1 1 f",
    };
    for (const std::string& line : skipped) {
        EXPECT_FALSE(HdManifest::ParseLine(line)) << line;
    }
}

TEST_F(HdManifestTests, UnreadableLinesAreSkippedAndRepeatedKeysKeepTheirSlot) {
    WriteManifest({"format=1", "model=realesrgan-x4plus", "scale=2", "aaaaaaaaaaaaaaaa 1 A 1 1 1 a.png",
                   "bbbbbbbbbbbbbbbb 1 B 1 1 1 b.png x", "cccccccccccccccc 1 C 1 1 -1 c.png",
                   "dddddddddddddddd 1 D 1 1 1 d.png", "aaaaaaaaaaaaaaaa 2 A2 2 2 2 a2.png",
                   "eeeeeeeeeeeeeeee 1 E=1 1 1 1 e.png"});
    const std::shared_ptr<HdManifest> manifest = HdManifest::Load(m_mod.Path());
    ASSERT_TRUE(manifest);
    // The b line has eight fields, the c line a frame count of -1, and the e line an equals sign,
    // so a and d remain. The second a line replaces the values of the first but stays in front of
    // d.
    EXPECT_EQ(Keys(*manifest), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "dddddddddddddddd"}));
    EXPECT_EQ(manifest->entries.At("aaaaaaaaaaaaaaaa"),
              (HdManifest::Entry{"aaaaaaaaaaaaaaaa", 2, "A2", 2, 2, 2, "a2.png"}));
}

TEST_F(HdManifestTests, EntriesOutsideTheModFolderAreNeverDeleted) {
    TempFolder outside;
    const std::string victim = outside / "victim";
    File::WriteAllText(victim, "keep");
    // Two levels deep on purpose: from mods/hd-textures the entry ../../victim leads exactly to
    // the victim file written into m_mod below.
    Directory::CreateDirectory(m_mod / "mods/hd-textures");
    const std::string mod = m_mod / "mods/hd-textures";
    File::WriteAllText(m_mod / "victim", "keep");
    File::WriteAllLines(Path::Combine(mod, "manifest.txt"),
                        {"format=1", "model=realesrgan-x4plus", "scale=2", "aaaaaaaaaaaaaaaa 1 A 1 1 1 ../../victim",
                         "bbbbbbbbbbbbbbbb 1 B 1 1 1 " + victim});
    const std::shared_ptr<HdManifest> loaded = HdManifest::Load(mod);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entries.Count(), 0);
    // Scale 4 against the stored 2 forces the path that deletes listed files. Both victims survive
    // because their lines never became entries.
    HdManifest::OpenOrCreate(mod, General, 4);
    EXPECT_TRUE(File::Exists(m_mod / "victim"));
    EXPECT_TRUE(File::Exists(victim));
}

TEST_F(HdManifestTests, SaveWritesTheLayoutSortedByFile) {
    HdManifest manifest;
    manifest.model = General;
    manifest.scale = 2;
    // Added in an order that is sorted neither by key nor by file, so the expected text can only
    // come from sorting in Save.
    const std::vector<HdManifest::Entry> entries = {
        {"0000000000000003", 3, "C", 8, 8, 1, "textures/b.png.x"},
        {"0000000000000001", 1, "A", 16, 4, 2, "textures/b.png"},
        {"0000000000000002", 0, "B", 32, 32, 1, "images/Z.png"},
        {"0000000000000004", 0, "D", 1, 1, 1, "images/a.png"},
    };
    for (const HdManifest::Entry& entry : entries) {
        manifest.entries.GetOrAdd(entry.Key) = entry;
    }
    manifest.Save(m_mod.Path());
    // Sorting is by character value, so Z comes before a, and a name comes before a longer one
    // that starts with it, as textures/b.png does before textures/b.png.x. Lines end in a carriage
    // return and a line feed.
    const std::string expected = "format=1\r\nmodel=realesrgan-x4plus\r\nscale=2\r\n"
                                 "0000000000000002 0 B 32 32 1 images/Z.png\r\n"
                                 "0000000000000004 0 D 1 1 1 images/a.png\r\n"
                                 "0000000000000001 1 A 16 4 2 textures/b.png\r\n"
                                 "0000000000000003 3 C 8 8 1 textures/b.png.x\r\n";
    EXPECT_EQ(File::ReadAllText(m_mod / "manifest.txt"), expected);
    // Nothing else is left in the folder, and a second save gives the same bytes.
    EXPECT_EQ(Directory::GetFiles(m_mod.Path()), (std::vector<std::string>{m_mod / "manifest.txt"}));
    manifest.Save(m_mod.Path());
    EXPECT_EQ(File::ReadAllText(m_mod / "manifest.txt"), expected);

    // What was saved loads again, slots in file order.
    const std::shared_ptr<HdManifest> loaded = HdManifest::Load(m_mod.Path());
    ASSERT_TRUE(loaded);
    // The entries went in as 3, 1, 2, 4 and come back as 2, 4, 1, 3, since loading fills the slots
    // in the order of the lines.
    EXPECT_EQ(Keys(*loaded),
              (std::vector<std::string>{"0000000000000002", "0000000000000004", "0000000000000001", "0000000000000003"}));
    EXPECT_EQ(loaded->entries.At("0000000000000001"), entries[1]);
}

TEST_F(HdManifestTests, NamesWithBlanksAreSavedSoThatTheyLoadAgain) {
    HdManifest manifest;
    manifest.model = General;
    manifest.scale = 4;
    // Written as it stands, the blank in this name would split the line into eight fields and the
    // entry would be skipped on loading.
    manifest.entries.GetOrAdd("00000000000000aa") = {"00000000000000aa", 2, "ST 1.B", 8, 8, 1, "textures/LEVEL2/ST_1.B.png"};
    manifest.entries.GetOrAdd("00000000000000bb") = {"00000000000000bb", 2, "A\r\nB", 8, 8, 1, "textures/LEVEL2/AB.png"};
    manifest.Save(m_mod.Path());
    const std::shared_ptr<HdManifest> loaded = HdManifest::Load(m_mod.Path());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->entries.Count(), 2);
    EXPECT_EQ(loaded->entries.At("00000000000000aa").Name, "ST_1.B");
    // Each unusable character becomes one underscore, so the carriage return and line feed give
    // two. The change is lasting: the loaded name is no longer the one that was set.
    EXPECT_EQ(loaded->entries.At("00000000000000bb").Name, "A__B");
    EXPECT_EQ(loaded->entries.At("00000000000000aa").File, "textures/LEVEL2/ST_1.B.png");
}

// Entries that would not come back from the file: a name with "=" is written so that it does,
// and a key that is no content key is not written at all.
TEST_F(HdManifestTests, EntriesThatWouldNotLoadAgainAreMendedOrLeftOut) {
    HdManifest manifest;
    manifest.model = General;
    manifest.scale = 4;
    // A line with an equals sign is read as a setting, so the name has to be written as A_B.
    manifest.entries.GetOrAdd("00000000000000aa") = {"00000000000000aa", 2, "A=B", 8, 8, 1, "textures/a.png"};
    // Sixteen characters long like a proper key, which shows that Save looks at the characters and
    // not just at the length.
    manifest.entries.GetOrAdd("00000000000000b\r") = {"00000000000000b\r", 2, "B", 8, 8, 1, "textures/b.png"};
    manifest.entries.GetOrAdd("short") = {"short", 2, "C", 8, 8, 1, "textures/c.png"};
    manifest.Save(m_mod.Path());
    const std::string text = File::ReadAllText(m_mod / "manifest.txt");
    EXPECT_EQ(text, "format=1\r\nmodel=realesrgan-x4plus\r\nscale=4\r\n00000000000000aa 2 A_B 8 8 1 textures/a.png\r\n");
    const std::shared_ptr<HdManifest> loaded = HdManifest::Load(m_mod.Path());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->entries.Count(), 1);
    // Saving the loaded manifest must change nothing more: a mended name is already in its final
    // form.
    loaded->Save(m_mod.Path());
    EXPECT_EQ(File::ReadAllText(m_mod / "manifest.txt"), text);
}

TEST_F(HdManifestTests, ReadsEveryKindOfLineBreak) {
    // Written as raw text to fix the exact breaks: a line feed, a lone carriage return, then both
    // together. Were the lone carriage return not a break, the scale would run into the model line
    // and the manifest would not load.
    File::WriteAllText(m_mod / "manifest.txt",
                       "format=1\nmodel=realesrgan-x4plus\rscale=2\r\naaaaaaaaaaaaaaaa 1 A 1 1 1 a.png\n");
    const std::shared_ptr<HdManifest> manifest = HdManifest::Load(m_mod.Path());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->model, General);
    EXPECT_EQ(manifest->scale, 2);
    EXPECT_EQ(manifest->entries.Count(), 1);
}

} // namespace
} // namespace Qor::Game::HdTextures
