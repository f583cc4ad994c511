// The INI text, its file and the Conf_Hex.ini helpers, without the window.

#include "fwbuild/ConfHexIni.h"
#include "fwbuild/IniDocument.h"
#include "fwbuild/IniFile.h"

#include "FwBuildTestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Entry = IniDocument::Entry;

TEST(IniDocument, SetReplacesInPlaceOrAddsAtTheEndOfTheSectionAndKeepsEverythingElse) {
    const std::string before =
        "; build settings\r\n"
        "[Param]\r\n"
        "CHIP_VER=KR3705\r\n"
        "; the scan\r\n"
        "scan_method = 2\r\n"
        "\r\n"
        "[Func]\r\n"
        "GESTURE_FUNC=//\r\n";
    // Each row is one Set on the same starting text, compared with the whole file, so a change to
    // an untouched line shows up as well. Blanks around "=" vanish only in the line that is
    // replaced: "scan_method = 2" becomes "scan_method=3" in the first row and keeps its blanks in
    // the others.
    const struct {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } rows[] = {
        {"replaced in its line, the file's spelling of the key kept", "Param", "SCAN_METHOD", "3",
         "; build settings\r\n[Param]\r\nCHIP_VER=KR3705\r\n; the scan\r\nscan_method=3\r\n\r\n"
         "[Func]\r\nGESTURE_FUNC=//\r\n"},
        {"a new key after the section's last line, before the blank line", "Param", "SCAN_SELECT", "6",
         "; build settings\r\n[Param]\r\nCHIP_VER=KR3705\r\n; the scan\r\nscan_method = "
         "2\r\nSCAN_SELECT=6\r\n"
         "\r\n[Func]\r\nGESTURE_FUNC=//\r\n"},
        {"a single blank stays a single blank", "Func", "GESTURE_FUNC", " ",
         "; build settings\r\n[Param]\r\nCHIP_VER=KR3705\r\n; the scan\r\nscan_method = 2\r\n\r\n"
         "[Func]\r\nGESTURE_FUNC= \r\n"},
        {"a new section at the end", "Extra", "KEY", "{1, 2}", before + "[Extra]\r\nKEY={1, 2}\r\n"},
        {"section names without regard to case", "param", "CHIP_VER", "",
         "; build settings\r\n[Param]\r\nCHIP_VER=\r\n; the scan\r\nscan_method = 2\r\n\r\n"
         "[Func]\r\nGESTURE_FUNC=//\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new document for each row, so that no row sees the change of another.
        IniDocument doc(before);
        ASSERT_TRUE(doc.Set(row.section, row.key, row.value));
        EXPECT_EQ(doc.Text(), row.after);
    }
}

// A new line takes the ending of the first line in the file. If the last line has no break it is
// given one first; otherwise "A=0" and "KEY=1" would run together into one entry.
TEST(IniDocument, NewLinesTakeTheFilesLineEndingAndAFileWithoutOneGetsCrLf) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } rows[] = {
        {"empty file", "", "[Param]\r\nKEY=1\r\n"},
        {"LF file", "[Param]\nA=0\n", "[Param]\nA=0\nKEY=1\n"},
        {"no break after the last line", "[Param]\r\nA=0", "[Param]\r\nA=0\r\nKEY=1\r\n"},
        {"no break, another section", "[Func]\nB=0", "[Func]\nB=0\n[Param]\nKEY=1\n"},
        {"each line keeps its own ending", "[Param]\r\nA=0\nB=0\r\n", "[Param]\r\nA=0\nB=0\r\nKEY=1\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IniDocument doc(row.before);
        ASSERT_TRUE(doc.Set("Param", "KEY", "1"));
        EXPECT_EQ(doc.Text(), row.after);
    }
}

// Each row's file holds "[Param]", "A=1" and "B=2": their values read, a value is replaced in its
// line, a new key takes the file's ending, and the mark stays in front.
TEST(IniDocument, ReadsCrOnlyLinesAndSkipsAByteOrderMarkKeepingBoth) {
    // The UTF-8 byte order mark. Left in the first line it would hide the "[" of the section, and
    // the entries below would belong to no section.
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string before;
        std::string after;  // A := 5, then C := 3
    } rows[] = {
        {"CR alone", "[Param]\rA=1\rB=2\r", "[Param]\rA=5\rB=2\rC=3\r"},
        {"CR alone, no break at the end", "[Param]\rA=1\rB=2", "[Param]\rA=5\rB=2\rC=3\r"},
        {"mark and CR LF", bom + "[Param]\r\nA=1\r\nB=2\r\n", bom + "[Param]\r\nA=5\r\nB=2\r\nC=3\r\n"},
        {"mark and LF", bom + "[Param]\nA=1\nB=2\n", bom + "[Param]\nA=5\nB=2\nC=3\n"},
        {"mark and CR alone", bom + "[Param]\rA=1\rB=2\r", bom + "[Param]\rA=5\rB=2\rC=3\r"},
        {"each line its own ending", "[Param]\rA=1\r\nB=2\n", "[Param]\rA=5\r\nB=2\nC=3\r"},
    };
    // The reads come before the two Sets, so they check the parsing alone. In the last row the
    // endings are CR, CR LF and LF; the replaced line keeps its CR LF and the new one takes the CR
    // of the first line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IniDocument doc(row.before);
        EXPECT_EQ(doc.Get("Param", "A"), "1");
        EXPECT_EQ(doc.Get("Param", "B"), "2");
        EXPECT_EQ(doc.Entries(), (std::vector<Entry>{{"Param", "A", "1"}, {"Param", "B", "2"}}));
        ASSERT_TRUE(doc.Set("Param", "A", "5"));
        ASSERT_TRUE(doc.Set("Param", "C", "3"));
        EXPECT_EQ(doc.Text(), row.after);
    }
    // A mark alone is an empty file that keeps its mark.
    IniDocument marked(bom);
    // Empty refers to the content after the mark, so a caller cannot conclude that the file has no
    // bytes.
    EXPECT_TRUE(marked.IsEmpty());
    ASSERT_TRUE(marked.Set("Param", "KEY", "1"));
    EXPECT_EQ(marked.Text(), bom + "[Param]\r\nKEY=1\r\n");
}

// Get and Entries differ on repeated names. Get stops at the first [Param] section, so OTHER in
// the second one is not found, and of "Key" and "key" it returns the first. Entries lists them all
// in file order with the file's spelling. Lines before the first section and comment lines appear
// in neither.
TEST(IniDocument, GetFindsTheFirstEntryAndTrimsTheValue) {
    const IniDocument doc(
        "TOP=not in a section\n[Param]\n  Key\t=  a value \t\n;KEY=comment\nkey=second\n[Param]\nOTHER=1\n"
        "[Func]\nF=//\nEMPTY=\n");
    const struct {
        const char* section;
        const char* key;
        // nullopt says that there is no such entry, which is different from an entry with nothing
        // after its "=".
        std::optional<std::string> value;
    } rows[] = {
        {"Param", "KEY", "a value"},    {"PARAM", "key", "a value"}, {"Param", "OTHER", std::nullopt},
        {"Param", "TOP", std::nullopt}, {"Func", "F", "//"},         {"Func", "EMPTY", ""},
        {"None", "F", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        EXPECT_EQ(doc.Get(row.section, row.key), row.value);
    }
    EXPECT_EQ(doc.Entries(), (std::vector<Entry>{{"Param", "Key", "a value"},
                                                 {"Param", "key", "second"},
                                                 {"Param", "OTHER", "1"},
                                                 {"Func", "F", "//"},
                                                 {"Func", "EMPTY", ""}}));
}

// Each of these would be read back as something else. "K=EY" with value 1 would become key K with
// value "EY=1", "[KEY" would start a section, and a line feed in the value would add a second
// entry. A blank before the key would be trimmed on reading, so the name would not match.
TEST(IniDocument, RefusesNamesAndValuesThatWouldNotStayOneEntryOfOneLine) {
    const struct {
        const char* name;
        std::string section, key, value;
    } rows[] = {
        {"LF in a value", "Param", "KEY", "1\nEVIL=2"},
        {"CR in a value", "Param", "KEY", "1\r"},
        {"line break in a key", "Param", "KE\nY", "1"},
        {"line break in a section", "Pa\nram", "KEY", "1"},
        {"= in a key", "Param", "K=EY", "1"},
        {"empty key", "Param", "", "1"},
        {"key that reads as a section", "Param", "[KEY", "1"},
        {"key that reads as a comment", "Param", ";KEY", "1"},
        {"blank around a key", "Param", " KEY", "1"},
        {"] in a section", "Pa]ram", "KEY", "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IniDocument doc("[Param]\r\nKEY=0\r\n");
        EXPECT_FALSE(doc.Set(row.section, row.key, row.value));
        // A refused Set has to leave the text as it was, with no part of the change in it.
        EXPECT_EQ(doc.Text(), "[Param]\r\nKEY=0\r\n");
    }
}

TEST(IniFile, ReadsAtMost259CharactersAndGivesTheDefaultForWhatIsMissing) {
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "a.ini";
    const std::string longValue(300, 'x');
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(path, std::ios::binary) << "[Param]\r\nLONG=" << longValue << "\r\nSHORT=abc\r\n";

    // 300 characters are stored and 259 come back, cut off without an error. A caller cannot tell
    // a shortened value from one that is exactly that long.
    EXPECT_EQ(ReadIniString(path, "Param", "LONG", ""), std::string(259, 'x'));
    EXPECT_EQ(ReadIniString(path, "Param", "SHORT", "d"), "abc");
    // A missing key, a missing section and a missing file all give the same default, so the result
    // does not say which it was.
    EXPECT_EQ(ReadIniString(path, "Param", "NONE", "d"), "d");
    EXPECT_EQ(ReadIniString(path, "Other", "SHORT", "d"), "d");
    EXPECT_EQ(ReadIniString(fs::path(dir.path().toStdString()) / "none.ini", "Param", "SHORT", "d"), "d");
}

TEST(IniFile, WritesAtomicallyOnlyIntoAnExistingFolderAndReportsWhatFailed) {
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());

    EXPECT_TRUE(WriteIniString(base / "new.ini", "Param", "KEY", "1").ok());
    EXPECT_EQ(fwtest::readFile(base / "new.ini"), "[Param]\r\nKEY=1\r\n");

    // The parent folder must already exist. It is reported as an error of its own and not created,
    // so a wrong path leaves nothing behind.
    const IniFileStatus missing = WriteIniString(base / "res" / "Conf_Hex.ini", "Param", "KEY", "1");
    EXPECT_EQ(missing.error, IniFileError::FolderMissing);
    EXPECT_EQ(missing.Describe(), "its folder does not exist");
    EXPECT_FALSE(fs::exists(base / "res")) << "no folder is made for the file";

    // The text is refused before the file is touched, and the message names the section and key
    // but not the value.
    const IniFileStatus refused = WriteIniString(base / "new.ini", "Param", "KEY", "2\r\nX=3");
    EXPECT_EQ(refused.error, IniFileError::BadText);
    EXPECT_EQ(refused.Describe(), "a line break in Param/KEY");
    EXPECT_EQ(fwtest::readFile(base / "new.ini"), "[Param]\r\nKEY=1\r\n");
}

// Writing means reading the old text, changing it and storing the whole. If the old text cannot be
// read, a write would replace it with the new entry alone, so it is refused instead.
TEST(IniFile, WhatCannotBeReadIsNeitherReadNorOverwritten) {
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    // The two lines before the filling make it 18 bytes larger than the limit. As KEY is at the
    // very start, getting the default below also shows that the file is not read in part.
    const std::string large = "[Param]\r\nKEY=big\r\n" + std::string(IniFileEdit::kMaxFileBytes, ';');
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool needsNonRoot;
    } rows[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a FIFO (never opened, so nothing blocks)", [](const fs::path& p) { mkfifo(p.c_str(), 0600); },
         false},
        {"larger than a build configuration can be",
         [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << large; }, false},
        {"no read permission",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << "[Param]\r\nKEY=operator's\r\n";
             // Write permission without read permission, so the refusal can come only from the
             // reading.
             chmod(p.c_str(), 0200);
         },
         true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsNonRoot && geteuid() == 0) {
            continue;  // root reads every file
        }
        const fs::path path = base / ("case" + std::to_string(++n) + ".ini");
        row.make(path);
        const auto typeBefore = fs::status(path).type();
        // file_size is meant for regular files, so the folder and the FIFO are compared by type
        // alone.
        const auto sizeBefore = fs::is_regular_file(path) ? fs::file_size(path) : 0;

        EXPECT_EQ(ReadIniString(path, "Param", "KEY", "d"), "d");
        const IniFileStatus status = WriteIniString(path, "Param", "KEY", "1");
        EXPECT_EQ(status.error, IniFileError::Unreadable);
        EXPECT_EQ(status.Describe(), "the file could not be read, so it was left as it is");
        // A folder or FIFO replaced by a regular file would be caught here.
        EXPECT_EQ(fs::status(path).type(), typeBefore);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(fs::file_size(path), sizeBefore);
        }
    }
}

// The edit holds the changes in memory until Commit, and Get sees them at once, before any file
// exists.
TEST(IniFile, ABatchReadsItsOwnWritesAndWritesTheFileOnce) {
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "a.ini";
    IniFileEdit edit(path);
    EXPECT_TRUE(edit.Set("Param", "A", "1"));
    EXPECT_EQ(edit.Get("Param", "A", "d"), "1");
    EXPECT_FALSE(fs::exists(path)) << "nothing is written before Commit";
    EXPECT_FALSE(edit.Set("Param", "B", "x\ny"));
    EXPECT_TRUE(edit.Set("Param", "C", "3"));
    // A refused change does not hold back the batch: A and C are stored although the result is
    // BadText. Unlike with a single WriteIniString, this error therefore does not mean that the
    // file is unchanged.
    EXPECT_EQ(edit.Commit().error, IniFileError::BadText) << "the refused change is reported";
    EXPECT_EQ(fwtest::readFile(path), "[Param]\r\nA=1\r\nC=3\r\n") << "the others are written";
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit. "0x70" thus gives 0, so the default of I2C_SLAVE_ADDR cannot be read this way. Numbers
// too large for an int end at its limits, a case the C standard leaves undefined for atoi.
TEST(ConfHex, ReadsNumbersAsAtoiDoes) {
    const struct {
        const char* text;
        int value;
    } rows[] = {
        {"12abc", 12},
        {"6", 6},
        {"  7", 7},
        {"-3", -3},
        {"+4", 4},
        {"abc", 0},
        {"", 0},
        {" ", 0},
        {"0x70", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(confhex::ToInt(row.text), row.value);
    }
}

// The value is compared whole, with no trimming and no look at its beginning, so "// x" is on.
// Words such as OFF have no meaning here either.
TEST(ConfHex, ASwitchIsOffOnlyWithExactlyTwoSlashes) {
    const struct {
        const char* text;
        bool on;
    } rows[] = {
        {"//", false}, {" ", true}, {"", true}, {"OFF", true}, {"///", true}, {"/", true}, {"// x", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(confhex::IsOn(row.text), row.on);
    }
}

TEST(ConfHex, ListsDefaultsAndModelNames) {
    const std::array<std::uint8_t, 3> three{12, 9, 30};
    EXPECT_EQ(confhex::TrimList(three), "{12, 9, 30}");
    EXPECT_EQ(confhex::TrimList(std::span<const std::uint8_t>(three.data(), 1)), "{12}");
    EXPECT_EQ(confhex::TrimList({}), "{}");

    // A switch in Func has a single blank as its default, the same text that enabling it stores,
    // so an untouched switch counts as on.
    const struct {
        std::string_view section, key, value;
    } defaults[] = {
        {"Param", "SCAN_METHOD", "0"},
        {"Param", "SCAN_SELECT", "6"},
        {"Param", "CURRENT_NUMBER_SUPPORTED", "5"},
        {"Param", "I2C_SLAVE_ADDR", "0x70"},
        {"Param", "CFG_SUPPORT_COM_I2C_PROTOCOL", "1"},
        {"Param", "IO_LEVEL_SELECTION", "0"},
        {"Param", "CHIP_VER", " "},
        {"Func", "GESTURE_FUNC", " "},
        {"Func", "POINT_ID_PROC", " "},
        {"Param", "NUM_TX_LOCAL", ""},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.key);
        EXPECT_EQ(confhex::DefaultValue(d.section, d.key), d.value);
    }

    // The last position stands for index -1, as the loop cannot count below 0. Together with 7,
    // one past the seven models, it checks that an index outside the list is answered without
    // reading beyond it.
    const char* models[] = {"KR3705", "KR3805", "KR3707", "KR3807", "KR3704", "KR3804", "KR3904", "", ""};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(confhex::ChipModelName(i == 8 ? -1 : i), models[i]) << i;
    }
}

}  // namespace
