// Conf_Hex.ini as the parameter page's start writes and reads it, and as its lists change it.

#include "FwBuildTestSupport.h"

#include "core/Records.h"
#include "fwbuild/BuildChipSettings.h"
#include "fwbuild/ParamControls.h"
#include "fwbuild/ParamPageModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fwtest {
namespace {

using namespace paramdlg;
namespace fs = std::filesystem;

// The build passes in the fixtures folder as a string macro; the expected files are compared byte
// for byte, so their line ends matter.
const fs::path kFixtures = fs::path(FWBUILD_FIXTURES) / "confhex";

// Each test prepares the stored configuration, the link and perhaps an existing file, runs
// startPage(), and compares the resulting text and list states. startPage() follows the view's
// order, and its steps depend on one another: settings, trims, then the file. Checks go through
// read() for one value with its outer blanks removed, or through readIni() where blanks, order or
// line ends count.
class ConfHexPageStartTest : public FwBuildTest {
protected:
    // The window's settings from the profile, then the page's start as the view runs it.
    ParamPageModel& startPage() {
        // The page is built on these settings, so they are made first. Calling startPage() again
        // replaces both objects, and a reference from an earlier call is no longer valid.
        settings_ = std::make_unique<BuildChipSettings>(status_.Sink());
        settings_->LoadFromProfile();
        page_ = std::make_unique<ParamPageModel>(*settings_, ConfHexFile(iniPath()), status_.Sink());
        // Clearing and reading the trims comes before the file work, so that lists such as
        // TX_CAP_VALUE get what the chip gave, or zeros when no chip answers.
        page_->ClearTrims();
        page_->ReadTrimsFromChip();
        page_->LoadHexParams();
        return *page_;
    }
    std::string read(std::string_view key, std::string_view section = "Param") const {
        // The key comes first here and the section second, the reverse of Read(), because nearly
        // all the keys asked for are in Param.
        return ConfHexFile(iniPath()).Read(section, key);
    }

    // Declared before page_, so it is destroyed after the page that was built on it.
    std::unique_ptr<BuildChipSettings> settings_;
    std::unique_ptr<ParamPageModel> page_;
};

TEST_F(ConfHexPageStartTest, AFreshFileHoldsEveryKeyInFirstWriteOrderForEachInterface) {
    // In order: Tx capacitances, Tx offsets, Rx capacitances, Rx offsets. An offset takes half a
    // register, so 15 is its largest value.
    const ChipTrims seeded{{12, 9, 30}, {1, 15, 7}, {200, 0}, {3, 4}};
    const struct {
        const char* name;
        std::uint8_t iface;
        bool board;
        const char* fixture;
    } rows[] = {
        {"I2C, trims from the chip", 0, true, "fresh_i2c.ini"},
        {"SPI: CFG_SUPPORT_COM_I2C_PROTOCOL right after SPIEN, \"0\"", 1, true, "fresh_spi.ini"},
        {"USB: neither switch; no chip, so the trims are zeros", 2, false, "fresh_usb.ini"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row needs a file that does not exist yet; keys already in a file would keep their
        // places and hide the order of first writing.
        fs::remove(iniPath());
        status_.entries.clear();
        if (row.board) {
            setChipConf(4, 6, 0x47, 3, 2);
            openBoard(row.iface);
            seedTrims(seeded);
        } else {
            // Without openBoard() nothing sets the link's interface, so it is set by hand. The 15
            // and 10 channels decide how many zeros the trim lists hold.
            setChipConf(0, 0, 7, 15, 10);
            g_LinkConf.nInterface = row.iface;
        }
        startPage();
        const std::string expected = readFile(kFixtures / row.fixture);
        // Stops at a missing or empty fixture, before its text is used as the expected one.
        ASSERT_FALSE(expected.empty());
        // The entries are compared first because a difference in a key or value reads more easily
        // there; the byte comparison then adds blanks and line ends.
        EXPECT_EQ(iniEntries(), IniDocument(expected).Entries());
        EXPECT_EQ(readIni(), expected) << "byte for byte: CR LF, single blanks";
        if (row.board) {
            EXPECT_TRUE(status_.entries.empty());
            closeBoard();
        } else {
            // The failed trim read gives one message and does not keep the file from being written
            // in full.
            EXPECT_EQ(status_.entries,
                      (std::vector<StatusEntry>{{1, "Trims not read from the chip: No Device!"}}));
        }
    }
}

TEST_F(ConfHexPageStartTest, AnOperatorsFileIsEditedInPlaceWithNewKeysAtTheEndOfTheirSection) {
    // Three Tx and two Rx channels and interface 2, with no board open; the expected fixture was
    // made for this configuration.
    setChipConf(0, 0, 7, 3, 2);
    g_LinkConf.nInterface = 2;
    const std::string before = readFile(kFixtures / "operator_before.ini");
    ASSERT_FALSE(before.empty());
    writeIni(before);

    ParamPageModel& page = startPage();
    EXPECT_EQ(readIni(), readFile(kFixtures / "operator_after_usb.ini"))
        << "order, comments, LF ends, the pin order, IICEN and SPIEN all kept";
    // SCAN_SELECT counts from 1 and list positions from 0, so the stored 3 selects position 2.
    EXPECT_EQ(page.List(IDC_SCAN_SELECT).selected, 2) << "\"3\" is \"5-4.8M\"";
    EXPECT_EQ(page.List(IDC_IO_LEVEL).selected, 1);
    // An address is carried in the edit text with nothing selected, so one that the list may not
    // offer, such as 0x7E, survives.
    EXPECT_EQ(page.List(IDC_SLAVE_ADDR).selected, -1);
    EXPECT_EQ(page.List(IDC_SLAVE_ADDR).editText, "0x7E");
    EXPECT_EQ(page.List(IDC_INTERFACE).selected, 2);
}

// An operator's file saved by an editor that ends lines with CR alone, or puts a UTF-8 byte-order
// mark in front, reads as the same file with LF ends: its values are taken, its keys are replaced in
// their lines (none added twice), and every line keeps its ending and the mark stays in front.
TEST_F(ConfHexPageStartTest, CrOnlyLinesAndAByteOrderMarkAreReadAndKeptAsTheyAre) {
    const std::string before = readFile(kFixtures / "operator_before.ini");
    const std::string after = readFile(kFixtures / "operator_after_usb.ini");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // Gives a fixture another mark and line ending: "a\nb" with CR alone becomes "a\rb". The text
    // before and the text expected after both go through it, so the page's edits are the only
    // other difference between them.
    const auto saved = [](std::string text, const std::string& mark, const std::string& ending) {
        std::string out = mark;
        for (char c : text) {
            out += c == '\n' ? ending : std::string(1, c);
        }
        return out;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string mark;
        std::string ending;
    } rows[] = {
        {"CR alone", "", "\r"},
        {"byte-order mark, CR LF", bom, "\r\n"},
        {"byte-order mark, LF", bom, "\n"},
        {"byte-order mark, CR alone", bom, "\r"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Version 0 is KR3705, the value expected for CHIP_VER below.
        setChipConf(0, 0, 7, 3, 2);
        g_LinkConf.nInterface = 2;
        writeIni(saved(before, row.mark, row.ending));

        ParamPageModel& page = startPage();
        EXPECT_EQ(page.List(IDC_SCAN_SELECT).selected, 2) << "\"3\" is \"5-4.8M\"";
        EXPECT_EQ(page.List(IDC_IO_LEVEL).selected, 1);
        EXPECT_EQ(page.List(IDC_SLAVE_ADDR).editText, "0x7E");
        EXPECT_EQ(read("CHIP_VER"), "KR3705") << "the value in its line replaced";
        // Comparing the whole file also catches a key added a second time, a lost mark, or a new
        // line written with a different ending.
        EXPECT_EQ(readIni(), saved(after, row.mark, row.ending));
    }
}

TEST_F(ConfHexPageStartTest, TrimListsHoldOneValuePerChannelInUse) {
    ChipTrims seeded;
    // The most channels the lists offer, each with a value that shows a shifted or swapped
    // channel: capacitances run from 100 to 127. Offsets must stay within 0 to 15, so channel
    // index 16 starts again at 0.
    for (int c = 0; c < 28; ++c) {
        seeded.txCap.push_back(static_cast<std::uint8_t>(100 + c));
        seeded.txOffset.push_back(static_cast<std::uint8_t>(c % 16));
    }
    // Rx offsets run down from 15 to 0 while the capacitances run up, so one list can't pass for
    // the other.
    for (int c = 0; c < 16; ++c) {
        seeded.rxCap.push_back(static_cast<std::uint8_t>(c));
        seeded.rxOffset.push_back(static_cast<std::uint8_t>(15 - c));
    }
    const struct {
        int tx, rx;
        const char* txCap;
        const char* rxOffset;
    } rows[] = {
        {1, 1, "{100}", "{15}"},
        {28, 16,
         "{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, "
         "119, "
         "120, 121, 122, 123, 124, 125, 126, 127}",
         "{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}"},
    };
    openBoard();
    // The chip keeps all 28 and 16 trims throughout; only the stored channel counts change between
    // rows, so a short list proves that the count limits it.
    seedTrims(seeded);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tx);
        // The file from the row before is left in place, so the second row must also replace
        // "{100}" by the longer list.
        setChipConf(0, 0, 7, row.tx, row.rx);
        startPage();
        EXPECT_EQ(read("TX_CAP_VALUE"), row.txCap);
        EXPECT_EQ(read("RX_OFFSET_VALUE"), row.rxOffset);
        EXPECT_EQ(read("NUM_TX_LOCAL"), std::to_string(row.tx));
        // A count is stored from 1 and selected from 0: 28 channels select position 27.
        EXPECT_EQ(page_->List(IDC_TX_NUM).selected, row.tx - 1);
        EXPECT_EQ(page_->List(IDC_TX_NUM).items.size(), 28u) << "28 and 16 are the largest the lists offer";
        EXPECT_EQ(page_->List(IDC_RX_NUM).items.size(), 16u);
    }
}

TEST_F(ConfHexPageStartTest, ValuesReadBackSelectTheirEntriesAndListChoicesStoreTheirTexts) {
    // One value in range, one with digits followed by letters, one without digits, and an address.
    // No board is needed, since only the file's values are looked at.
    writeIni(
        "[Param]\r\nSCAN_SELECT=6\r\nCURRENT_NUMBER_SUPPORTED=12abc\r\nSCAN_METHOD=x\r\n"
        "I2C_SLAVE_ADDR=0x7E\r\n");
    ParamPageModel& page = startPage();

    // The stored 6 selects position 5.
    EXPECT_EQ(page.List(IDC_SCAN_SELECT).items[static_cast<std::size_t>(page.List(IDC_SCAN_SELECT).selected)],
              "8-3M");
    // Nothing selected must not lead to the stored text being rewritten; the operator's value
    // stays until a choice is made.
    EXPECT_EQ(page.List(IDC_REPORT_POINTS).selected, -1) << "\"12abc\" reads 12, beyond the list";
    EXPECT_EQ(read("CURRENT_NUMBER_SUPPORTED"), "12abc") << "the text goes back as it was";
    EXPECT_EQ(page.List(IDC_SCAN_METHOD).selected, 0) << "no digits read 0";
    EXPECT_EQ(read("SCAN_METHOD"), "x");
    EXPECT_EQ(read("I2C_SLAVE_ADDR"), "0x7E");

    // The stored text is not always the position: SCAN_SELECT and the report points store position
    // + 1, SCAN_METHOD the position itself, and the address its own text. Lists with two rows go
    // to one value and then the other, so at least one of the two is a real change of the file.
    const struct {
        int list;
        int position;
        const char* key;
        const char* value;
    } choices[] = {
        {IDC_SCAN_SELECT, 0, "SCAN_SELECT", "1"},
        {IDC_SCAN_METHOD, 3, "SCAN_METHOD", "3"},
        {IDC_REPORT_POINTS, 1, "CURRENT_NUMBER_SUPPORTED", "2"},
        {IDC_SLAVE_ADDR, 1, "I2C_SLAVE_ADDR", "0x72"},
        {IDC_SLAVE_ADDR, 0, "I2C_SLAVE_ADDR", "0x70"},
        {IDC_PROTOCOL, 0, "CFG_SUPPORT_COM_I2C_PROTOCOL", "0"},
        {IDC_PROTOCOL, 1, "CFG_SUPPORT_COM_I2C_PROTOCOL", "1"},
        {IDC_IO_LEVEL, 1, "IO_LEVEL_SELECTION", "1"},
        {IDC_IO_LEVEL, 0, "IO_LEVEL_SELECTION", "0"},
        {IDC_CHIP_VER, 6, "CHIP_VER", "KR3904"},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.key + std::string(" ") + c.value);
        page.OnSelchange(c.list, c.position);
        EXPECT_EQ(read(c.key), c.value);
        // After a choice the address list too has a selected entry, unlike after the page's start.
        EXPECT_EQ(page.List(c.list).selected, c.position);
    }
}

TEST_F(ConfHexPageStartTest, AChipVersionBeyondTheListWritesAnEmptyChipVerAndSelectsNothing) {
    // Position 6 is the last version the list offers, so 7 is the first stored value without a
    // name.
    setChipConf(7, 0, 7, 15, 10);
    ParamPageModel& page = startPage();
    EXPECT_EQ(read("CHIP_VER", "Param"), "");
    // A value of one blank would also be read as empty, so the raw line has to show that nothing
    // follows the equals sign.
    EXPECT_NE(readIni().find("\r\nCHIP_VER=\r\n"), std::string::npos);
    EXPECT_EQ(page.List(IDC_CHIP_VER).selected, -1);
    EXPECT_EQ(page.List(IDC_GAIN).items.size(), 32u) << "a stored version above 3 gets the wide ranges";
}

TEST_F(ConfHexPageStartTest, TheInterfaceListWritesTheSwitchesAndLeavesTheLinkAlone) {
    openBoard(0);
    ParamPageModel& page = startPage();
    EXPECT_TRUE(page.List(IDC_PROTOCOL).enabled);

    page.OnSelchangeInterface(1);
    // Choosing SPI puts "//" in the switch that is off and one blank in the one that is on, and
    // sets the protocol key to 0 while its list is disabled.
    EXPECT_FALSE(page.List(IDC_PROTOCOL).enabled);
    EXPECT_EQ(read("SPIEN"), "") << "stored as one blank, read with the blanks at its ends removed";
    EXPECT_NE(readIni().find("\r\nIICEN=//\r\nSPIEN= \r\n"), std::string::npos);
    EXPECT_EQ(read("CFG_SUPPORT_COM_I2C_PROTOCOL"), "0");

    page.OnSelchangeInterface(0);
    EXPECT_TRUE(page.List(IDC_PROTOCOL).enabled);
    EXPECT_NE(readIni().find("\r\nIICEN= \r\nSPIEN=//\r\n"), std::string::npos);
    // The 0 written for SPI is not undone on the way back; the operator must choose the protocol
    // again.
    EXPECT_EQ(read("CFG_SUPPORT_COM_I2C_PROTOCOL"), "0") << "choosing I2C again leaves it";

    // Taken after I2C was chosen, so USB is seen to keep the switches of the choice before it
    // instead of turning both off.
    const std::string beforeUsb = readIni();
    page.OnSelchangeInterface(2);
    EXPECT_EQ(readIni(), beforeUsb);
    // Three choices were made, the last of them 2, and the link still holds the 0 from
    // openBoard().
    EXPECT_EQ(g_LinkConf.nInterface, 0) << "the link keeps its interface";
}

TEST_F(ConfHexPageStartTest, WithoutAResFolderNothingIsCreatedAndTheStatusLineSaysSo) {
    // This removes an empty folder only, so it has to happen before the page's start could write a
    // file into it.
    std::filesystem::remove(startDir() / "res");
    startPage();
    EXPECT_FALSE(std::filesystem::exists(startDir() / "res"));
    ASSERT_FALSE(status_.entries.empty());
    // Only the last message is compared, because a start without a board may also report that the
    // trims were not read.
    EXPECT_EQ(status_.entries.back(),
              (StatusEntry{1, "Write " + iniPath().string() + " failed: its folder does not exist"}));
}

TEST_F(ConfHexPageStartTest, AFuncKeyHoldingAnythingButTwoSlashesIsOnAndThePageStartTurnsAllOn) {
    // One key is off, one holds a word that looks like off but counts as on, and the others are
    // missing. They are checked before the start, which overwrites them.
    writeIni("[Func]\r\nGESTURE_FUNC=//\r\nAUTO_MAPPING=OFF\r\n");
    EXPECT_FALSE(confhex::IsOn(read("GESTURE_FUNC", "Func")));
    EXPECT_TRUE(confhex::IsOn(read("AUTO_MAPPING", "Func")));
    EXPECT_TRUE(confhex::IsOn(read("WATER_CLEAR", "Func"))) << "missing reads \" \"";
    startPage();
    // GESTURE_FUNC was off, so its turn in this loop shows that the start changes a stored "//"
    // and does not merely fill in missing keys.
    for (std::string_view key : confhex::kFuncKeys) {
        EXPECT_TRUE(confhex::IsOn(read(key, "Func"))) << key;
    }
}

}  // namespace
}  // namespace fwtest
