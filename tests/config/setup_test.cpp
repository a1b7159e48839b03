// The setup file and its siblings: the record's byte layout, first start, damaged files,
// the migration of older versions, saving and loading, the last-directories file, the
// names of the sibling files and the two settings tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "config/last_dirs.h"
#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "config/setup_record.h"
#include "config/sibling_files.h"
#include "test_support.h"
#include "ui/colors.h"

namespace vx {
namespace {

using test::TempDir;

// Reads a signed 16-bit value stored low byte first at offset `at`. For example, bytes 0xFE then
// 0xFF give 0xFFFE, which the cast turns into -2, as the time-zone check expects; `at + 1` must
// lie inside the string.
std::int16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// Takes the bytes from `at` up to the first NUL, so a zero-padded fixed field reads back as just
// its stored text.
std::string cString(const std::string& bytes, std::size_t at) {
    return std::string(bytes.c_str() + at);
}

// The listing of files in a directory, to see that no temporary file stays behind.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    // Only the bare names go into the set, so the result can be compared with a literal set such
    // as {"vormix.set"}.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// loadSetup, setup() and colorScheme() all work on shared global state. Resetting the record and
// reloading colour scheme 0 both before and after each case keeps one case's settings from
// reaching the next.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSetup();
        loadColourDefaults(0);
    }
    void TearDown() override {
        resetSetup();
        loadColourDefaults(0);
    }
    // A file as a given version of Vormix would have written it.
    std::string writeVersion(const std::string& version, std::int16_t keyLayout) {
        SetupRecord r;
        setFieldText(r.versionText, version);
        r.keyLayout = keyLayout;
        // These are the values a current file holds: clock flags 1, half height 1, preference 15
        // and window key 3 both zero. A migration that rewrites a field therefore shows up as a
        // changed value in the saved file.
        r.clockFlags = 1;
        r.halfHeightMode = 1;
        r.preferences[15] = 0;
        r.commandWindowKeys[3] = 0;
        return dir.write("vormix.set", serializeSetup(r));
    }
    // Each case gets its own temporary directory; writeVersion always writes vormix.set there, so
    // successive versions overwrite one file.
    TempDir dir;
};

// Each field starts where the previous one ends: colours 0..23, loadMark 23..25, and so on up to
// reserved5090, which ends at 5090 + 1080 = 6170. That total is the size a serialized record must
// have.
TEST(SetupRecordTest, FieldsLieAtTheirOffsets) {
    struct Expect {
        std::string_view name;
        std::size_t offset, size;
    };
    const Expect expected[] = {
        {"colours", 0, 23},
        {"loadMark", 23, 2},
        {"reserved25", 25, 4},
        {"editorCommand", 29, 81},
        {"viewerCommand", 110, 81},
        {"setupPath", 191, 81},
        {"wordProcessorCommand", 272, 81},
        {"hexEditorCommand", 353, 81},
        {"reserved434", 434, 81},
        {"fileDiffCommand", 515, 81},
        {"sortMode", 596, 2},
        {"darkScreenMinutes", 598, 2},
        {"userProfile", 600, 2},
        {"functionKeys1", 602, 540},
        {"reserved1142", 1142, 2},
        {"versionText", 1144, 8},
        {"startLayout", 1152, 2},
        {"reserved1154", 1154, 4},
        {"clockSeconds", 1158, 2},
        {"clockFlags", 1160, 2},
        {"directories1", 1162, 810},
        {"commandWindowMode", 1972, 2},
        {"fileDisplay", 1974, 2},
        {"screenMode", 1976, 2},
        {"functionKeys23", 1978, 1080},
        {"printerPort", 3058, 2},
        {"keyLayout", 3060, 2},
        {"userScreenShown", 3062, 2},
        {"halfHeightMode", 3064, 2},
        {"commandWindowKeys", 3066, 200},
        {"preferences", 3266, 200},
        {"tabWidth", 3466, 2},
        {"timeZone", 3468, 2},
        {"directories23", 3470, 1620},
        {"reserved5090", 5090, 1080},
    };
    const auto fields = setupFields();
    // Stops here on a count mismatch, so the indexed loop below never reads past either array.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].offset, expected[i].offset) << expected[i].name;
        EXPECT_EQ(fields[i].size, expected[i].size) << expected[i].name;
    }
    EXPECT_EQ(serializeSetup(SetupRecord{}).size(), 6170u);
}

// Multi-byte values go low byte first: sortMode 0x0102 puts 0x02 at offset 596 and 0x01 at 597.
TEST(SetupRecordTest, ValuesLandLittleEndianInTheirBytes) {
    SetupRecord r;
    r.colours[22] = 0x5A;
    r.sortMode = 0x0102;
    r.timeZone = -2;
    r.preferences[99] = 0x0304;
    r.commandWindowKeys[0] = 0x0506;
    setFieldText(r.functionKeys1[5].comment, "last");
    setFieldText(r.functionKeys23[11].command, "make -j2");
    setFieldText(r.directories1[9], "/srv");
    setFieldText(r.directories23[19], "/home/ü");
    setFieldText(r.setupPath, "/etc/vormix.set");
    const std::string b = serializeSetup(r);
    EXPECT_EQ(static_cast<std::uint8_t>(b[22]), 0x5A);
    EXPECT_EQ(b[596], 0x02);
    EXPECT_EQ(b[597], 0x01);
    EXPECT_EQ(le16(b, 3468), -2);
    // Preferences are 2-byte entries, so entry 99 starts 198 bytes into the array at 3266, and its
    // bytes end exactly where the 200-byte array ends.
    EXPECT_EQ(le16(b, 3266 + 198), 0x0304);
    EXPECT_EQ(le16(b, 3066), 0x0506);
    // Function-key entries are 90 bytes each, so functionKeys1's 540 bytes hold 6 and
    // functionKeys23's 1080 hold 12. Entry 5 starts at 602 + 450 with its comment, and the command
    // checked below begins 9 bytes into its entry.
    EXPECT_EQ(cString(b, 602 + 5 * 90), "last");
    EXPECT_EQ(cString(b, 1978 + 11 * 90 + 9), "make -j2");
    // Directory slots are 81 bytes: 810 / 81 gives 10 slots and 1620 / 81 gives 20, so indexes 9
    // and 19 are the last slot of each array.
    EXPECT_EQ(cString(b, 1162 + 9 * 81), "/srv");
    // Non-ASCII text is stored as its UTF-8 bytes, unchanged.
    EXPECT_EQ(cString(b, 3470 + 19 * 81), "/home/ü");
    EXPECT_EQ(cString(b, 191), "/etc/vormix.set");
}

TEST(SetupRecordTest, EveryByteSurvivesReadAndWrite) {
    std::string bytes(kSetupRecordSize, '\0');
    // The pattern i * 7 + i / 251, cut to one byte, makes neighbouring bytes differ. A shifted or
    // swapped field, or a dropped reserved byte, would then break the byte-for-byte round trip.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    EXPECT_EQ(serializeSetup(deserializeSetup(bytes)), bytes);

    // A short input fills what it has; the base record gives the rest.
    SetupRecord base;
    base.tabWidth = 7;
    base.sortMode = 3;
    // 597 bytes end halfway through sortMode (596..597). Its low byte comes from the input, and
    // its high byte stays that of base's 3, which is 0. tabWidth at 3466 lies beyond the input and
    // keeps base's 7.
    const SetupRecord r = deserializeSetup(bytes.substr(0, 597), base);
    EXPECT_EQ(r.tabWidth, 7);
    EXPECT_EQ(static_cast<std::uint8_t>(r.sortMode & 0xFF), static_cast<std::uint8_t>(bytes[596]));
    EXPECT_EQ(r.sortMode >> 8, 0);
}

TEST(SetupRecordTest, TextsAreRefusedOrClippedButNeverSplit) {
    Text81 f{};
    // A Text81 takes at most 80 bytes of text. One more byte is refused and leaves the field as it
    // was, as the next two checks show.
    EXPECT_TRUE(setFieldText(f, std::string(80, 'a')));
    EXPECT_EQ(fieldText(f).size(), 80u);
    EXPECT_FALSE(setFieldText(f, std::string(81, 'b')));
    EXPECT_EQ(fieldText(f), std::string(80, 'a'));

    // 79 'c' plus the 2-byte é makes 81 bytes; cutting at 80 would leave half of é, so the whole
    // character is dropped and 79 bytes remain.
    setFieldTextClipped(f, std::string(79, 'c') + "é");  // 81 bytes: é would be split
    EXPECT_EQ(fieldText(f), std::string(79, 'c'));

    // With no NUL in the buffer, fieldText still returns only 7 of the 8 bytes.
    FixedText<8> noNul;
    noNul.fill('9');
    EXPECT_EQ(fieldText(noNul), "9999999");
}

TEST_F(SetupTest, FirstStartWritesDefaultsWithTwoFileLists) {
    // The config subdirectory does not exist yet; the load has to create it as well as the file.
    const std::string path = dir / "config/vormix.set";
    const SetupLoad load = loadSetup(path);
    // A missing file counts as a first start: defaults are written at once and `saved` reports
    // that write.
    EXPECT_EQ(load.file, SetupFileState::Missing);
    EXPECT_TRUE(load.saved);

    const std::string b = test::read_file(path);
    ASSERT_EQ(b.size(), 6170u);
    EXPECT_EQ(cString(b, 1144), "8.47");
    EXPECT_EQ(le16(b, 1152), 3);  // start layout: two file lists
    EXPECT_EQ(le16(b, 598), 5);   // dark screen minutes
    EXPECT_EQ(le16(b, 23), 1);    // load mark
    EXPECT_EQ(le16(b, 600), 2);   // user profile
    EXPECT_EQ(le16(b, 1160), 2);  // clock flags from the migration
    EXPECT_EQ(le16(b, 3060), 0);  // the VORMIX key layout
    EXPECT_EQ(le16(b, 3466), 4);  // tab width
    // The setup path field records the very path the file was loaded from.
    EXPECT_EQ(cString(b, 191), path);
    // 100 two-byte entries each fill the 200-byte preference and command-window-key arrays; a
    // first start switches every one to 1.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(le16(b, 3266 + 2 * i), 1) << "preference " << i;
        EXPECT_EQ(le16(b, 3066 + 2 * i), 1) << "window key " << i;
    }
    // The first 23 bytes are the active colour scheme as it was written.
    EXPECT_EQ(b.substr(0, 23), std::string(colorScheme().begin(), colorScheme().end()));
    EXPECT_EQ(preference(Pref::ReturnToPreviousDirectories), 1);
    // Only the setup file is left in the directory, with no temporary file beside it.
    EXPECT_EQ(namesIn(dir / "config"), std::set<std::string>{"vormix.set"});
}

// A fresh setup takes the editor and pager of the environment; a setup file that exists
// keeps its own programs whatever the environment says.
TEST_F(SetupTest, FreshSetupTakesEditorAndPagerFromTheEnvironment) {
    struct Case {
        const char *visual, *editor, *pager;
        std::string editor_command, viewer_command;
    };
    // 81 bytes do not fit an 80-byte command field. The fifth case expects this VISUAL to be
    // dropped, and with EDITOR null the editor stays empty.
    const std::string long_value(81, 'x');  // does not fit an 80-byte field
    const std::vector<Case> cases{
        {"vim -p", "nano", "less -R", "vim -p", "less -R"},
        {nullptr, "nano", nullptr, "nano", ""},
        {"", "emacs -nw", "", "emacs -nw", ""},
        {nullptr, nullptr, nullptr, "", ""},
        {long_value.c_str(), nullptr, "most", "", "most"},
    };
    // The cases expect VISUAL to win over EDITOR, and an empty VISUAL or PAGER to count as unset.
    for (const Case& c : cases) {
        SetupRecord r;
        presetExternalPrograms(r, c.visual, c.editor, c.pager);
        EXPECT_EQ(fieldText(r.editorCommand), c.editor_command);
        EXPECT_EQ(fieldText(r.viewerCommand), c.viewer_command);
    }
    const std::string path = dir / "env.set";
    // setenv changes the whole process's environment, so PAGER's old value is kept here and put
    // back at the end.
    const char* old = std::getenv("PAGER");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("PAGER", "pager-one", 1);
    // env.set does not exist yet, so this first load builds a fresh setup that takes PAGER and
    // writes it to the file.
    loadSetup(path);
    EXPECT_EQ(fieldText(setup().viewerCommand), "pager-one");
    setenv("PAGER", "pager-two", 1);
    resetSetup();
    // The second load finds the file, so the changed PAGER is ignored and the stored pager stays.
    loadSetup(path);
    EXPECT_EQ(fieldText(setup().viewerCommand), "pager-one");
    if (saved) setenv("PAGER", saved->c_str(), 1);
    else unsetenv("PAGER");
}

TEST_F(SetupTest, DamagedFilesAreReadAsFarAsTheyGoAndRewritten) {
    SetupRecord r;
    setFieldText(r.editorCommand, "vi");
    r.sortMode = 2;
    r.darkScreenMinutes = 0;
    // 700 bytes cover editorCommand (29), sortMode (596) and darkScreenMinutes (598), but not
    // startLayout (1152) or tabWidth (3466).
    const std::string truncated = dir.write("short.set", serializeSetup(r).substr(0, 700));
    setup().tabWidth = 7;  // beyond the end of the file: kept

    EXPECT_EQ(loadSetup(truncated).file, SetupFileState::Short);
    EXPECT_EQ(fieldText(setup().editorCommand), "vi");
    EXPECT_EQ(setup().sortMode, 2);
    // A stored 0 lies outside the accepted range and becomes 5, as the dark-screen cases show in
    // detail.
    EXPECT_EQ(setup().darkScreenMinutes, 5);
    EXPECT_EQ(setup().tabWidth, 7);
    EXPECT_EQ(setup().startLayout, 0);  // kept: only a first start gets two file lists
    EXPECT_EQ(test::read_file(truncated).size(), 6170u);

    // Foreign bytes: every choice is brought back into its range.
    resetSetup();
    // 10000 bytes of 0xFF are longer than the 6170-byte record. Every 16-bit field reads as -1,
    // and the load must bring each one back to a value in its range.
    const std::string foreign = dir.write("foreign.set", std::string(10000, '\xFF'));
    EXPECT_EQ(loadSetup(foreign).file, SetupFileState::Long);
    const SetupRecord& s = setup();
    EXPECT_EQ(fieldText(s.versionText), "8.47");
    EXPECT_EQ(s.darkScreenMinutes, 5);
    EXPECT_EQ(s.tabWidth, 4);
    EXPECT_EQ(s.sortMode, 0);
    EXPECT_EQ(s.startLayout, 3);
    EXPECT_EQ(s.screenMode, 0);
    EXPECT_EQ(s.printerPort, 1);
    EXPECT_EQ(s.keyLayout, 0);
    EXPECT_EQ(test::read_file(foreign).size(), 6170u);

    resetSetup();
    // A directory with the setup file's name cannot be read as one. Nothing is saved, yet the
    // in-memory defaults, including two file lists, still apply.
    ASSERT_EQ(mkdir((dir / "adir.set").c_str(), 0700), 0);
    const SetupLoad load = loadSetup(dir / "adir.set");
    EXPECT_EQ(load.file, SetupFileState::Unreadable);
    EXPECT_FALSE(load.saved);
    EXPECT_EQ(setup().startLayout, 3);
}

// Versions compare as byte strings, so "10.0" sorts below "6.48" ('1' < '6'). In these cases,
// anything below "6.49" gets key layout 0, clock flags 2, half height 0, and preference 15 and
// window key 3 set to 1. Versions from "6.49" up to below "6.9" get only the last two changed.
// "6.9", "8.47" and "9.1" keep everything, and every file is rewritten as "8.47".
TEST_F(SetupTest, OlderVersionsAreMigrated) {
    struct Case {
        std::string version;
        std::int16_t keyLayout, clockFlags, halfHeight, pref15, windowKey3;
    };
    // Versions compare byte by byte: "6.5" lies between "6.49" and "6.9", "10.0" below both.
    const Case cases[] = {
        {"", 0, 2, 0, 1, 1},     {"6.48", 0, 2, 0, 1, 1}, {"10.0", 0, 2, 0, 1, 1},
        {"6.49", 1, 1, 1, 1, 1}, {"6.5", 1, 1, 1, 1, 1},  {"6.9", 1, 1, 1, 0, 0},
        {"8.47", 1, 1, 1, 0, 0}, {"9.1", 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        resetSetup();
        const std::string path = writeVersion(c.version, 1);
        EXPECT_EQ(loadSetup(path).file, SetupFileState::Complete);
        const std::string b = test::read_file(path);
        EXPECT_EQ(le16(b, 3060), c.keyLayout) << c.version;
        EXPECT_EQ(le16(b, 1160), c.clockFlags) << c.version;
        EXPECT_EQ(le16(b, 3064), c.halfHeight) << c.version;
        // Preference 15 and window key 3 lie 15 * 2 and 3 * 2 bytes into their arrays.
        EXPECT_EQ(le16(b, 3266 + 30), c.pref15) << c.version;
        EXPECT_EQ(le16(b, 3066 + 6), c.windowKey3) << c.version;
        EXPECT_EQ(cString(b, 1144), "8.47") << c.version;
    }
}

TEST_F(SetupTest, DarkScreenDelayOutsideItsRangeBecomesFiveMinutes) {
    // Stored values from 1 to 29999 are kept; 0, negatives and 30000 load as 5, and the corrected
    // value is also written back at offset 598.
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {0, 5}, {-3, 5}, {1, 1}, {29999, 29999}, {30000, 5}};
    for (const auto& [stored, loaded] : cases) {
        SetupRecord r;
        setFieldText(r.versionText, "8.47");
        r.darkScreenMinutes = stored;
        const std::string path = dir.write("dark.set", serializeSetup(r));
        loadSetup(path);
        EXPECT_EQ(setup().darkScreenMinutes, loaded) << stored;
        EXPECT_EQ(le16(test::read_file(path), 598), loaded) << stored;
    }
}

// With first == 0, all of the first fifteen colour bytes stay zero, so byte 20's 0x24 does not
// count and the defaults stay. With first == 14, byte 14 is nonzero and the whole 23-byte array,
// byte 20 included, becomes the scheme. Either way setup().colours mirrors the active scheme.
TEST_F(SetupTest, ColoursCountOnlyWhenTheFirstFifteenBytesHoldAny) {
    const ColorScheme defaults = colorScheme();
    for (int first : {0, 14}) {
        SetupRecord r;
        r.colours[static_cast<std::size_t>(first)] = first == 0 ? 0 : 0x42;
        r.colours[20] = 0x24;
        loadSetup(dir.write("colours.set", serializeSetup(r)));
        if (first == 0) {
            EXPECT_EQ(colorScheme(), defaults);
        } else {
            EXPECT_EQ(colorScheme(), r.colours);
        }
        EXPECT_EQ(setup().colours, colorScheme());
    }
}

TEST_F(SetupTest, SavedSettingsLoadBackUnchanged) {
    const std::string path = dir / "vormix.set";
    // Loading the missing file first writes defaults, which the edits below then change.
    loadSetup(path);
    SetupRecord& s = setup();
    setFieldText(s.editorCommand, "nano -w");
    setFieldText(s.functionKeys23[7].comment, "grüß");
    setFieldText(s.functionKeys23[7].command, "grep -rn '%1' .");
    setFieldText(s.directories23[12], "/home/jörg/Проекты");
    s.preferences[42] = 0;
    s.sortMode = 5;
    s.screenMode = 6;
    s.timeZone = -3;
    s.clockFlags = 7;
    // Reserved bytes are set too, to show that saving carries them over rather than zeroing them.
    s.reserved5090[1079] = 0x77;
    // The colour change is made only in the active scheme; the check after reloading shows that
    // saveSetup stores the scheme with the record.
    colorScheme()[9] = 0x2F;
    ASSERT_TRUE(saveSetup(path));
    const SetupRecord saved = s;

    resetSetup();
    loadColourDefaults(0);
    EXPECT_EQ(loadSetup(path).file, SetupFileState::Complete);
    EXPECT_EQ(setup(), saved);
    EXPECT_EQ(colorScheme()[9], 0x2F);
    // Preferences are read by index 0..99; 100 and -1 fall outside and read as 0.
    EXPECT_EQ(preference(42), 0);
    EXPECT_EQ(preference(100), 0);
    EXPECT_EQ(preference(-1), 0);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"vormix.set"});
}

TEST_F(SetupTest, LoadingSwitchesOnEveryWindowKeyThatIsNotAlwaysOn) {
    // '.' and 'v' are looked up by key in the 50-entry table; the table check below fixes '.' at
    // index 21 and 'v' at 17.
    const int dot = *commandWindowKeyIndex(KeyCode('.'));
    const int view = *commandWindowKeyIndex(KeyCode('v'));
    EXPECT_EQ(commandWindowKeyState(dot), WindowKeyState::Off);
    loadSetup(dir / "vormix.set");
    // Loading turns '.' from Off to On, while 'v' stays AlwaysOn.
    EXPECT_EQ(commandWindowKeyState(dot), WindowKeyState::On);
    EXPECT_EQ(commandWindowKeyState(view), WindowKeyState::AlwaysOn);
    EXPECT_EQ(commandWindowKeyState(49), WindowKeyState::On);
    // Index 49 is the table's last entry and is switched on; 50 lies past the table and reads Off.
    EXPECT_EQ(commandWindowKeyState(50), WindowKeyState::Off);
}

TEST(LastDirectoriesTest, RoundTripKeepsBytesAndDropsWhatALineCannotHold) {
    TempDir dir;
    const std::string path = dir / "state/vormix.__s";
    // 4095 bytes is the longest directory kept in these cases; "/" plus 4095 x's makes 4096 and is
    // dropped as an empty line.
    const std::string longest(4095, 'x');
    struct Case {
        std::string first, second;
        LastDirectories expected;
    };
    // Each case expects the two directories written and read back. A trailing '\r' survives, a
    // too-long first entry or a second entry holding '\n' becomes empty, and the other entry of
    // the pair is still kept.
    const Case cases[] = {
        {"/home/jörg/Проекты", "/tmp", {"/home/jörg/Проекты", "/tmp"}},
        {"/srv/a b\r", "", {"/srv/a b\r", ""}},
        {"/" + longest, "/ok", {"", "/ok"}},
        {longest, "/x\ny", {longest, ""}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(saveLastDirectories(path, c.first, c.second));
        const std::string text = test::read_file(path);
        // The file always holds exactly two newline-ended lines, even when an entry was dropped.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
        EXPECT_EQ(loadLastDirectories(path), c.expected) << c.first;
    }
    EXPECT_EQ(namesIn(dir / "state"), std::set<std::string>{"vormix.__s"});
}

TEST(LastDirectoriesTest, ReadingToleratesOddFilesAndDropsUnusableDirectories) {
    // Empty text gives two empty entries, a single unterminated line fills only the first, and
    // lines after the second are ignored. A 5000-byte line, or one holding a NUL byte, comes back
    // empty while "/b" is still read.
    const std::pair<std::string, LastDirectories> cases[] = {
        {"", {"", ""}},
        {"/only", {"/only", ""}},
        {"/a\n/b\n/c\n", {"/a", "/b"}},
        {std::string(5000, 'y') + "\n/b\n", {"", "/b"}},
        {std::string("/a\0b\n/b\n", 8), {"", "/b"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseLastDirectories(text), expected);

    TempDir dir;
    const std::string path = dir.write("vormix.__s", "/media/gone\n/home\n");
    // The predicate decides which directories are usable: "/media/gone" fails it and comes back as
    // ".", "/home" passes and stays.
    const auto dirs = loadLastDirectories(path, [](const std::string& d) { return d == "/home"; });
    EXPECT_EQ(dirs, (LastDirectories{".", "/home"}));
    // A missing file gives nullopt rather than a pair of empty entries.
    EXPECT_EQ(loadLastDirectories(dir / "missing.__s"), std::nullopt);
}

TEST(SiblingFilesTest, NamesComeFromTheirDirectories) {
    // With these directories, definition files, colours and help come from the first path, and
    // histories, editor positions, metrics and the key log from the second.
    const AppDirs dirs{"/c/vormix", "/s/vormix", "/k/vormix", false};
    const std::pair<SiblingFile, std::string> cases[] = {
        {SiblingFile::Associations, "/c/vormix/vormix.pre"},
        {SiblingFile::Archivers, "/c/vormix/vormix.ase"},
        {SiblingFile::UserMenu, "/c/vormix/vormix.dat"},
        {SiblingFile::KeywordColours, "/c/vormix/vormix.col"},
        {SiblingFile::Help, "/c/vormix/vormix.hlp"},
        {SiblingFile::LastDirectories, "/s/vormix/vormix.__s"},
        {SiblingFile::TextHistory, "/s/vormix/vormix._c_"},
        {SiblingFile::DirectoryHistory, "/s/vormix/vormix._d_"},
        {SiblingFile::HistoryExport, "/s/vormix/vormix.cal"},
        {SiblingFile::EditorPositions, "/s/vormix/vormix.est"},
        {SiblingFile::EditorPositionsNew, "/s/vormix/vormix.etm"},
        {SiblingFile::Metrics, "/s/vormix/_vxmetr.txt"},
        {SiblingFile::KeyLog, "/s/vormix/vormix.tst"},
    };
    for (const auto& [kind, name] : cases) EXPECT_EQ(siblingFileName(dirs, kind), name);
    EXPECT_EQ(userMenuDirectory(dirs), "/c/vormix");
}

TEST(SiblingFilesTest, ReplacingFollowsALinkAndKeepsTheModes) {
    TempDir dir;
    const std::string target = dir.write("real/vormix.pre", "old");
    // The setup file is reached through a symbolic link whose target has mode 0640.
    ASSERT_EQ(symlink(target.c_str(), (dir / "link.pre").c_str()), 0);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // The write has to reach the target through the link, keep the link a link, keep the target's
    // permission bits, and leave no temporary file beside the target.
    ASSERT_TRUE(replaceFileContents(dir / "link.pre", "new"));
    EXPECT_EQ(test::read_file(target), "new");
    struct stat replaced {};
    ASSERT_EQ(stat(target.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    struct stat st {};
    ASSERT_EQ(lstat((dir / "link.pre").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(namesIn(dir / "real"), std::set<std::string>{"vormix.pre"});
}

TEST(SettingsTablesTest, CommandWindowKeysInTheirOrderWithTheirZoneKeys) {
    const auto table = commandWindowKeyTable();
    // All 50 entries exist: the first 29 have a label, and the rest have neither a label nor a
    // key.
    ASSERT_EQ(table.size(), 50u);
    const auto labelled = std::count_if(table.begin(), table.end(),
                                        [](const CommandWindowKey& k) { return !k.label.empty(); });
    EXPECT_EQ(labelled, 29);
    for (std::size_t i = 29; i < table.size(); ++i) {
        EXPECT_TRUE(table[i].label.empty());
        EXPECT_TRUE(table[i].id.none());
    }
    struct Expect {
        int index;
        std::string_view label;
        WindowKeyState state;
        KeyCode id;
    };
    using S = WindowKeyState;
    const Expect spots[] = {
        {0, "*", S::On, KeyCode('*')},
        {1, "Space", S::On, keys::Space},
        {4, "CTR^L", S::On, KeyCode('L')},
        {10, "^Inv", S::On, KeyCode('N')},
        {11, "c^Om", S::On, KeyCode('o')},
        {17, "^View", S::AlwaysOn, KeyCode('v')},
        {20, "SH_F3", S::On, keys::ShiftF(3)},
        {21, ".", S::Off, KeyCode('.')},
        {22, "F1=HELP", S::AlwaysOn, keys::F(1)},
        {23, "ESC=End", S::AlwaysOn, keys::Esc},
        {25, "INSERT", S::AlwaysOn, keys::Ins},
        {28, "^Ed", S::AlwaysOn, KeyCode('E')},
    };
    for (const Expect& e : spots) {
        EXPECT_EQ(table[e.index].label, e.label);
        EXPECT_EQ(table[e.index].initialState, e.state) << e.label;
        EXPECT_EQ(table[e.index].id, e.id) << e.label;
        // commandWindowKeyIndex is the inverse of the table for each spot. The none key and 'z',
        // which the table lacks, give nullopt.
        EXPECT_EQ(commandWindowKeyIndex(e.id), e.index) << e.label;
    }
    EXPECT_EQ(commandWindowKeyIndex(KeyCode()), std::nullopt);
    EXPECT_EQ(commandWindowKeyIndex(KeyCode('z')), std::nullopt);
}

TEST(SettingsTablesTest, PreferenceLabelsInFormOrder) {
    const auto labels = preferenceLabels();
    std::vector<int> formIndexes, otherIndexes;
    for (const PreferenceLabel& p : labels)
        (p.inForm ? formIndexes : otherIndexes).push_back(static_cast<int>(p.index));
    EXPECT_EQ(formIndexes,
              (std::vector<int>{0, 1, 2, 5, 6, 4, 11, 8, 12, 3, 7, 14, 16, 15, 17, 18, 19, 20}));
    EXPECT_EQ(otherIndexes, (std::vector<int>{9, 10, 13}));
    // All form entries come before every other entry, so labels[i] is the i-th form line as long
    // as i < 18.
    EXPECT_TRUE(std::is_partitioned(labels.begin(), labels.end(),
                                    [](const PreferenceLabel& p) { return p.inForm; }));
    // Help topics run 620 + index, skipping 634 from "Delete also readonly files" on.
    for (const PreferenceLabel& p : labels) {
        const int i = static_cast<int>(p.index);
        // Form entries get 620 + index, plus 1 from index 14 on: index 12 gives 632, index 14
        // gives 635, and entries left out of the form get 0.
        EXPECT_EQ(p.helpTopic, p.inForm ? 620 + i + (i >= 14 ? 1 : 0) : 0) << p.label;
    }
    // Position 13 in the form is preference 15 and position 17 is preference 20, so positions and
    // indexes differ.
    EXPECT_EQ(labels[13].label, " Return to previous directories on startup");
    EXPECT_EQ(labels[17].label, " Change Tabs ");
}

}  // namespace
}  // namespace vx
