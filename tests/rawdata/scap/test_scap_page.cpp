// The S-Cap configuration page and the window's self-capacitance views, in the configuration window
// on the simulated board playing a self-capacitance chip family: live values in the grids, the
// lists and what they write, the channel and key counts, the Ci edit, the record file, "Get FW
// Config" and the hidden controls.

#include "../WindowTestSupport.h"

#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/MatrixGridView.h"
#include "rawdata/ui/noise/CNoiseTestDlg.h"
#include "rawdata/ui/scap/CConfTabBaseSCap.h"
#include "rawdata/ui/scap/SCapGridViews.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "sim/SimWorld.h"
#include "sim/chips/SelfCapRegisters.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace rawtest {
namespace {

using Mode = sim::FramedChip::Mode;

// Binary mode keeps the "\r\n" that the record file is checked for. A file that is not there reads
// as an empty string, so a missing record shows as a plain mismatch.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens the configuration window on a simulated chip family and works its S-Cap page through its
// controls. page_ is borrowed from the window through g_pConfTabBaseSCap, so it and the controls
// it hands out must not be used once the window is gone. chip_ shares ownership of the simulated
// chip, and boxes_ collects the message boxes in the order they came.
class SCapPageTest : public ConfigWindowTest {
protected:
    void TearDown() override {
        // The message box handler holds this, and the file choosers refer to locals of a test body
        // that has already ended, so both are taken out before the base class does its part.
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
        ConfigWindowTest::TearDown();
        // The simulated world is shared between tests, so the family chosen here would carry over
        // into the next one. As in Open, the family is set first and reset() follows.
        sim::world().setDefaultChipFamily("");
        sim::world().reset();
    }
    // The window on a board whose chip plays `family`, the S-Cap tab clicked.
    void Open(const char* family = "KR4x01") {
        // The family has to be set before reset(), and both before the window opens, so that the
        // window meets the right chip. A failed ASSERT in here ends Open but not the test that
        // called it.
        ASSERT_TRUE(sim::world().setDefaultChipFamily(family));
        sim::world().reset();
        OpenWindow();
        page_ = g_pConfTabBaseSCap;
        ASSERT_NE(page_, nullptr);
        QTabBar* strip = Page()->TabControl()->TabBar();
        // A real click at the centre of the tab takes the same path as a user's, and it must also
        // leave the window in the self-capacitance class, which is checked below.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(CConfTabBaseSCap::kTabItem).center());
        Settle();
        ASSERT_EQ(g_ChipClass.load(), 1u);
        chip_ = Chip();
        ASSERT_NE(chip_, nullptr);
        // Installed last, so that boxes_ holds what the test's own actions raise. Answering Ok at
        // once means that nobody has to close a box.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back({r.text.toStdString(), r.icon});
            return QMessageBox::Ok;
        });
    }
    // The cast gives null for a control that is missing or of another kind, and the callers use
    // the result unchecked, so the id has to name a list.
    QComboBox* List(int id) const { return qobject_cast<QComboBox*>(page_->Control(id)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(page_->Control(id)); }
    void Choose(int id, int index) {
        QComboBox* list = List(id);
        ASSERT_LT(index, list->count()) << id;
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is emitted by hand to reach the page's handler.
        list->setCurrentIndex(index);
        emit list->activated(index);
        Settle();
    }
    QStringList Entries(int id) const {
        QStringList out;
        for (int i = 0; i < List(id)->count(); ++i) {
            out << List(id)->itemText(i);
        }
        return out;
    }
    std::uint8_t Reg(int reg) const { return chip_->selfCapRegister(static_cast<std::uint8_t>(reg)); }
    // Returns a copy of the settings, which does not follow later changes; it has to be asked
    // again after each action.
    SCapSettings Scap() const {
        return Page()->Engine().WithState([](const RawDataState& s) { return s.scap; });
    }
    QString Cell(MatrixGridModel& model, int row, int column) const {
        return model.index(row, column).data().toString();
    }

    struct Box {
        std::string text;
        QMessageBox::Icon icon;
    };
    CConfTabBaseSCap* page_ = nullptr;
    std::shared_ptr<sim::FramedChip> chip_;
    std::vector<Box> boxes_;
};

// What a page's controls show: for each, its kind, whether it is hidden, and its text or its list's
// entries and choice.
std::vector<std::string> ControlsOf(CConfTabBaseSCap& page) {
    std::vector<std::string> shown;
    for (const int id : {CConfTabBaseSCap::kChipTypeList,
                         CConfTabBaseSCap::kScanTimesList,
                         CConfTabBaseSCap::kChannelNumList,
                         CConfTabBaseSCap::kKeyNumList,
                         CConfTabBaseSCap::kCsChannelList,
                         CConfTabBaseSCap::kCsKeysList,
                         CConfTabBaseSCap::kCfList,
                         CConfTabBaseSCap::kK1List,
                         CConfTabBaseSCap::kK2List,
                         CConfTabBaseSCap::kVdd5List,
                         CConfTabBaseSCap::kSetRowsList,
                         CConfTabBaseSCap::kGetFwConfigButton,
                         CConfTabBaseSCap::kGetCiButton,
                         CConfTabBaseSCap::kRecordButton,
                         CConfTabBaseSCap::kUnDivCfButton,
                         CConfTabBaseSCap::kNoiseTestButton,
                         CConfTabBaseSCap::kGlobalOffsetList,
                         CConfTabBaseSCap::kVdd5SecondList,
                         CConfTabBaseSCap::kFourRowsButton,
                         CConfTabBaseSCap::kChannelGrid,
                         CConfTabBaseSCap::kOutputNoiseButton,
                         CConfTabBaseSCap::kNoiseBaseNumEdit,
                         CConfTabBaseSCap::kNoiseMaxNumEdit}) {
        // Control() makes the page's controls if they do not exist yet, so calling this function
        // on a fresh page builds them.
        QWidget* control = page.Control(id);
        if (control == nullptr) {
            shown.push_back(std::to_string(id) + " missing");
            continue;
        }
        // isHidden() tells the control's own state. isVisible() would also be false for a control
        // that is merely on a page not on the screen.
        std::string line = std::to_string(id) + " " + control->metaObject()->className() +
                           (control->isHidden() ? " hidden" : " shown");
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            for (int i = 0; i < list->count(); ++i) {
                line += " " + list->itemText(i).toStdString();
            }
            // The index records the choice as well as the entries; it is -1 when a list has no
            // choice.
            line += " @" + std::to_string(list->currentIndex());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            line += " " + button->text().toStdString() + (button->isEnabled() ? "" : " disabled");
        }
        shown.push_back(line);
    }
    return shown;
}

TEST_F(SCapPageTest, ThePageFeedsTheGridsBeforeItsControlsAreMadeAndMadeLateTheyHoldWhatTheyWouldHaveHeld) {
    // Open() is not used here because it clicks the S-Cap tab, and this test is about the time
    // before that click.
    ASSERT_TRUE(sim::world().setDefaultChipFamily("KR4x01"));
    sim::world().reset();
    OpenWindow();
    page_ = g_pConfTabBaseSCap;
    ASSERT_NE(page_, nullptr);
    EXPECT_FALSE(page_->ControlsMade()) << "the tab was never shown";
    EXPECT_TRUE(page_->findChildren<QComboBox*>().isEmpty());

    // The chip class set elsewhere (as the picture page does): the window's grids take the
    // self-capacitance views the page installed, laid out from its settings.
    CConfigDlg* window = Page();
    g_ChipClass = 1;
    SendPageMessage(window, WM_PAGE_ACTIVATE);
    // One pixel more is enough: Qt sends no resize event when the size stays the same.
    window->resize(window->size() + QSize(1, 1));
    Settle();
    EXPECT_TRUE(
        window->DifferModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().startsWith("1/"));
    EXPECT_EQ(Cell(window->RawModel(), 1, 0), "Ci");
    EXPECT_EQ(Cell(window->DifferModel(), 2, 0), "KeyNO");
    SendPageMessage(window, WM_PAGE_DEACTIVATE);
    EXPECT_FALSE(page_->ControlsMade());

    // A page whose controls are made at once, as at the window's start.
    CConfTabBaseSCap atStart(*window);
    // ControlsOf makes the controls of atStart on the spot. The list is taken before the click,
    // while page_ still has none, so that the controls made later are held against those made at
    // once.
    const std::vector<std::string> expected = ControlsOf(atStart);

    QTabBar* strip = window->TabControl()->TabBar();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(CConfTabBaseSCap::kTabItem).center());
    Settle();
    ASSERT_TRUE(page_->ControlsMade());
    EXPECT_EQ(ControlsOf(*page_), expected);
    // The hidden channel grid shows the page's channel table, set up with the page.
    const QAbstractItemModel* channels =
        qobject_cast<MatrixGridView*>(page_->Control(CConfTabBaseSCap::kChannelGrid))->model();
    EXPECT_EQ(channels->rowCount(), 64);
    EXPECT_EQ(channels->columnCount(), 2);
}

// A handler that runs before the page was ever shown finds its controls: they are made when first
// reached, whichever handler reaches them first.
TEST_F(SCapPageTest, EachHandlerWorksOnAPageNeverShown) {
    ASSERT_TRUE(sim::world().setDefaultChipFamily("KR4x01"));
    sim::world().reset();
    OpenWindow();
    CConfigDlg* window = Page();
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_.push_back({r.text.toStdString(), r.icon});
        return QMessageBox::Ok;
    });
    const auto text = [](CConfTabBaseSCap& p, int id) {
        return qobject_cast<QPushButton*>(p.Control(id))->text().toStdString();
    };
    const auto list = [](CConfTabBaseSCap& p, int id) { return qobject_cast<QComboBox*>(p.Control(id)); };
    // The handlers are called as plain methods, so they can be given a number such as 65 without a
    // list being touched. Two rows are refused: 65 is above 64 by itself, and 50 keys with 18
    // channels make 68.
    const struct {
        const char* name;
        std::function<void(CConfTabBaseSCap&)> handler;
        std::function<void(CConfTabBaseSCap&)> check;
    } rows[] = {
        {"\"UnDiv CF\"", [](CConfTabBaseSCap& p) { p.OnUnDivCf(); },
         [&](CConfTabBaseSCap& p) {
             EXPECT_EQ(text(p, CConfTabBaseSCap::kUnDivCfButton), "Div CF");
             EXPECT_TRUE(Scap().undivided);
         }},
        {"\"4 rows\" (hidden)", [](CConfTabBaseSCap& p) { p.OnFourRows(); },
         [&](CConfTabBaseSCap& p) {
             EXPECT_EQ(text(p, CConfTabBaseSCap::kFourRowsButton), "2 rows");
             EXPECT_EQ(Scap().rowsPerGroup, 4);
         }},
        {"\"Chip Type:\" KR4x04", [](CConfTabBaseSCap& p) { p.OnChipType(1); },
         [&](CConfTabBaseSCap& p) {
             EXPECT_EQ(list(p, CConfTabBaseSCap::kScanTimesList)->count(), 6) << "\"128\" and \"256\" added";
             EXPECT_EQ(list(p, CConfTabBaseSCap::kK2List)->currentText(), "9");
         }},
        {"\"Channel Num:\" 65 refused", [](CConfTabBaseSCap& p) { p.OnChannelNum(65); },
         [&](CConfTabBaseSCap& p) {
             EXPECT_EQ(list(p, CConfTabBaseSCap::kChannelNumList)->currentIndex(), 18) << "back to the count";
             ASSERT_FALSE(boxes_.empty());
             EXPECT_EQ(boxes_.back().icon, QMessageBox::Critical);
         }},
        {"\"Key Num:\" 50 with 18 channels refused", [](CConfTabBaseSCap& p) { p.OnKeyNum(50); },
         [&](CConfTabBaseSCap& p) {
             EXPECT_EQ(list(p, CConfTabBaseSCap::kKeyNumList)->currentIndex(), 0) << "back to the count";
             EXPECT_EQ(p.KeyCount(), 0);
         }},
        {"the S-Cap tab selected", [](CConfTabBaseSCap& p) { p.RestoreCounts(); },
         [&](CConfTabBaseSCap& p) {
             EXPECT_EQ(list(p, CConfTabBaseSCap::kChipTypeList)->currentText(), "KR4x01");
             EXPECT_EQ(list(p, CConfTabBaseSCap::kChannelNumList)->currentText(), "18");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a page of its own: on a shared one the first handler would make the
        // controls and the later rows would prove nothing.
        CConfTabBaseSCap page(*window);
        ASSERT_FALSE(page.ControlsMade());
        // Emptied so that a refusal cannot pass on a box that an earlier row left behind.
        boxes_.clear();
        row.handler(page);
        // Asked before row.check, whose own Control() calls would make the controls and so hide a
        // handler that had not.
        EXPECT_TRUE(page.ControlsMade());
        row.check(page);
    }
}

TEST_F(SCapPageTest, OnTheSimulatedSelfCapacitanceChipTheGridsShowLiveValues) {
    Open();
    CConfigDlg* page = Page();
    SendPageMessage(page, WM_PAGE_ACTIVATE);
    EXPECT_EQ(page->Engine().Period(), std::chrono::milliseconds(20));
    // The two-row layout of 18 channels: "Left"/"Right" and the keys' rows, columns "c/(9 + c)".
    EXPECT_EQ(page->DifferModel().rowCount(), 4);
    EXPECT_EQ(page->RawModel().rowCount(), 7);
    // One label column and 18 / 2 = 9 channel columns. The noise grid has "Total avr" after them,
    // at column 10.
    EXPECT_EQ(page->DifferModel().columnCount(), 1 + 9);
    EXPECT_EQ(page->DifferModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "1/10");
    EXPECT_EQ(page->NoiseModel().headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), "Total avr");
    EXPECT_EQ(Cell(page->RawModel(), 1, 0), "Ci");
    EXPECT_EQ(Cell(page->DifferModel(), 2, 0), "KeyNO");

    // The screen is repainted every fourth frame.
    for (int k = 0; k < 4; ++k) {
        // The clock moves by one 20 ms period for each Fire(), which must then handle one tick.
        // The cells read below come from the repaint on the fourth.
        clock_.advanceMs(20);
        EXPECT_EQ(Fire(), 1);
    }
    const SCapValues raw = page->Shown().scapRaw;
    for (int c = 1; c <= 9; ++c) {
        const int left = Cell(page->RawModel(), 0, c).toInt();
        // The simulated values are live, so a range is checked and not a figure; the exact match
        // is with the values the window says it shows.
        EXPECT_GT(left, 7000) << "column " << c;
        EXPECT_LT(left, 9500) << "column " << c;
        EXPECT_EQ(left, raw[static_cast<std::size_t>(c - 1)]);
        // Row 0 holds the first nine channels and row 2 the other nine: column 1 shows raw[0] and
        // raw[9], which are channels 1 and 10 as in its header "1/10".
        EXPECT_EQ(Cell(page->RawModel(), 2, c).toInt(), raw[static_cast<std::size_t>(8 + c)]);
    }
    EXPECT_EQ(raw[18], 0) << "nothing beyond the 18 channels";

    // A base refresh reads the chip's CF (11: divide by 1) and then forms differs near 0 on the
    // channels that no simulated finger is near.
    page->OnRefreshBase();
    EXPECT_EQ(Scap().cfFactor, sim::kSelfCapDefaultCf);
    // Twelve frames make three repaints. The base refresh has to be over by then, because the
    // differs checked below are formed against the new base.
    for (int k = 0; k < 12; ++k) {
        clock_.advanceMs(20);
        Fire();
    }
    ASSERT_FALSE(page->Shown().baseRefresh);
    int nearest = std::numeric_limits<int>::max();
    for (int c = 1; c <= 9; ++c) {
        // toInt() turns an empty cell into 0, which would pass the limit of 200 below, so the cell
        // first has to be shown to hold something.
        EXPECT_FALSE(Cell(page->DifferModel(), 0, c).isEmpty()) << "column " << c;
        // The smallest of the nine differs is kept, because a simulated finger may be near some of
        // the columns and lift their values.
        nearest = std::min(nearest, std::abs(Cell(page->DifferModel(), 0, c).toInt()));
    }
    EXPECT_LT(nearest, 200);

    // Painted offscreen: figures in the raw grid, the Ci rows among them in the trim colour.
    const QImage shot = page->grab().toImage();
    // geometry() is in the coordinates of the grid's parent. They match the pixels of the picture
    // as long as the grid sits directly on the page and the device pixel ratio is 1.
    const QRect rawGrid = page->Control(CConfigDlg::kRawGrid)->geometry();
    const auto count = [&](auto&& match) {
        int n = 0;
        for (int y = rawGrid.top(); y <= rawGrid.bottom(); ++y) {
            for (int x = rawGrid.left(); x <= rawGrid.right(); ++x) {
                n += match(shot.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    // Near-black pixels count as figures and strongly blue ones as Ci values. The limits are
    // floors and not exact counts, because the number of pixels changes with the font and its
    // smoothing.
    EXPECT_GT(count([](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }), 300);
    EXPECT_GT(count([](QColor c) { return c.blue() > 150 && c.red() < 90 && c.green() < 110; }), 50);
    SendPageMessage(page, WM_PAGE_DEACTIVATE);
}

TEST_F(SCapPageTest, ChannelsAndKeysTogetherStayAtMost64) {
    Open();
    // In the channel and key lists the index is the count itself, so index 40 means 40 channels.
    // 40 + 30 = 70 is refused, 40 + 24 = 64 is the largest sum taken, and 41 + 24 = 65 is refused
    // again, this time from the channel list.
    Choose(CConfTabBaseSCap::kChannelNumList, 40);
    EXPECT_EQ(Scap().channels, 40);
    Choose(CConfTabBaseSCap::kKeyNumList, 30);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Total channels is larger than 64! Necessary conditions: Channel number + Key number <=64!");
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(List(CConfTabBaseSCap::kKeyNumList)->currentIndex(), 0) << "the previous key count";
    EXPECT_EQ(Scap().keys, 0);
    Choose(CConfTabBaseSCap::kKeyNumList, 24);
    // Still one box: an accepted choice raises none.
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(Scap().keys, 24);
    EXPECT_EQ(page_->KeyCount(), 24);
    Choose(CConfTabBaseSCap::kChannelNumList, 41);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(List(CConfTabBaseSCap::kChannelNumList)->currentIndex(), 40);
    EXPECT_EQ(Scap().channels, 40);
}

TEST_F(SCapPageTest, TheChipTypeChangesTheListsAndEveryChoiceWritesItsRegister) {
    Open();
    EXPECT_EQ(Entries(CConfTabBaseSCap::kScanTimesList), (QStringList{"8", "16", "32", "64"}));
    EXPECT_EQ(List(CConfTabBaseSCap::kK2List)->currentText(), "22");
    EXPECT_EQ(List(CConfTabBaseSCap::kCfList)->currentText(), "11");
    EXPECT_EQ(List(CConfTabBaseSCap::kCsChannelList)->currentText(), "30");

    Choose(CConfTabBaseSCap::kK1List, 0);
    EXPECT_EQ(Reg(0xAB), 21) << "the number shown, not the index";
    Choose(CConfTabBaseSCap::kCfList, 5);
    // With the page's 18 channels one Cf choice fills nine registers; for KR4x04 the same choice
    // goes to 0x5A, as checked further down.
    for (int r = 0x11; r <= 0x19; ++r) {
        EXPECT_EQ(Reg(r), 5) << r;
    }

    // Cleared to show that choosing a chip type by itself puts the class back to 1.
    g_ChipClass = 0;
    Choose(CConfTabBaseSCap::kChipTypeList, 1);
    EXPECT_EQ(g_ChipClass.load(), 1u);
    EXPECT_EQ(Entries(CConfTabBaseSCap::kScanTimesList), (QStringList{"8", "16", "32", "64", "128", "256"}));
    EXPECT_EQ(List(CConfTabBaseSCap::kK1List)->currentText(), "7");
    EXPECT_EQ(List(CConfTabBaseSCap::kK2List)->currentText(), "9");
    EXPECT_EQ(List(CConfTabBaseSCap::kVdd5List)->count(), 16);
    EXPECT_EQ(List(CConfTabBaseSCap::kVdd5List)->currentText(), "7");
    EXPECT_EQ(Scap().chipVariant, 1);
    chip_->clearFrames();
    Choose(CConfTabBaseSCap::kCfList, 5);
    // The board was opened with a KR4x01 chip, so the address written follows from the type chosen
    // on the page.
    EXPECT_EQ(Reg(0x5A), 5);
    Choose(CConfTabBaseSCap::kChipTypeList, 0);
    EXPECT_EQ(Entries(CConfTabBaseSCap::kScanTimesList).size(), 4);

    // Selecting the tab again shows the variant in force.
    Page()->OnTabSelChange(0);
    Page()->OnTabSelChange(CConfTabBaseSCap::kTabItem);
    EXPECT_EQ(List(CConfTabBaseSCap::kChipTypeList)->currentIndex(), 0);
}

TEST_F(SCapPageTest, AnEditedCiCellIsLimitedAndWrittenAndOtherCellsTakeNoEdit) {
    Open();
    MatrixGridModel& rawModel = Page()->RawModel();
    // Row 1 holds the Ci values of the raw values in row 0. Column 0 is the label, so column 2
    // belongs to channel 2, whose trim is ci[1] in register 0x35 + 1.
    EXPECT_TRUE(rawModel.flags(rawModel.index(1, 2)) & Qt::ItemIsEditable) << "the Left row's Ci";
    EXPECT_FALSE(rawModel.flags(rawModel.index(0, 2)) & Qt::ItemIsEditable) << "a raw value";
    EXPECT_FALSE(Page()->DifferModel().flags(Page()->DifferModel().index(0, 2)) & Qt::ItemIsEditable);
    // Edits the cell through the model, as a grid editor would on closing. The text has to reach
    // the chip limited to 255, and the same 255 has to come back into the cell in place of the 300
    // typed.
    rawModel.setData(rawModel.index(1, 2), QStringLiteral("300"), Qt::EditRole);
    Settle();
    EXPECT_EQ(Reg(0x35 + 1), 255);
    EXPECT_EQ(Scap().ci[1], 255);
    EXPECT_EQ(Cell(rawModel, 1, 2), "255");
    EXPECT_EQ(clock_.totalDelayedMs(), 500);
}

TEST_F(SCapPageTest, RecordingWritesOneLinePerFrameAndStopsWithTheFileInPlace) {
    Open();
    const auto path = std::filesystem::temp_directory_path() / "tactilab_scap_page_record.txt";
    std::filesystem::remove(path);
    std::vector<FileDialogRequest> asked;
    // The chooser answers in place of the dialog and keeps the request. It refers to path and
    // asked, so it must not be called after this test body has ended.
    SetFileDialogChooser([&](const FileDialogRequest& r) -> std::optional<QString> {
        asked.push_back(r);
        return QString::fromStdString(path.string());
    });
    // 3 channels and 1 key make four figures a line, matching the four values given to the chip.
    Choose(CConfTabBaseSCap::kChannelNumList, 3);
    Choose(CConfTabBaseSCap::kKeyNumList, 1);
    chip_->setSelfCapValues({11, 22, 33, 44});
    QPushButton* record = Button(CConfTabBaseSCap::kRecordButton);
    record->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "RawData(*.txt)|*.txt|All files(*.*)|*.*||");
    EXPECT_EQ(asked[0].defaultExtension, "txt");
    EXPECT_EQ(record->text(), "Stop Record");
    // Frames start after recording is on, so the two fired next are the two lines of the file.
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    Fire(2);
    record->click();
    EXPECT_EQ(record->text(), "Start Record");
    // One more frame after the stop: the file below must still have two lines.
    Fire();
    SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
    // A space follows each figure, the last one too, before the line ends in "\r\n".
    EXPECT_EQ(Contents(path), "11 22 33 44 \r\n11 22 33 44 \r\n");
    std::filesystem::remove(path);

    // A file that cannot be made leaves recording off.
    SetFileDialogChooser([&](const FileDialogRequest&) -> std::optional<QString> {
        return QString::fromStdString(
            (std::filesystem::temp_directory_path() / "no-such-dir" / "r.txt").string());
    });
    record->click();
    // The button's text tells the state: it has to stay at "Start Record" when the file could not
    // be made, or the next click would be taken for a stop.
    EXPECT_EQ(record->text(), "Start Record");

    // The window going while recording puts the file in place.
    SetFileDialogChooser([&](const FileDialogRequest&) -> std::optional<QString> {
        return QString::fromStdString(path.string());
    });
    record->click();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    Fire();
    window_->close();
    // From here on record, page_ and the other controls are gone with the window, so the rest of
    // the test works with the path alone.
    window_.reset();
    EXPECT_EQ(Contents(path), "11 22 33 44 \r\n");
    std::filesystem::remove(path);
}

TEST_F(SCapPageTest, GetFwConfigReadsTheChipIntoTheListsAndRefusesWhatTheyCannotShow) {
    Open();
    // Two keys are chosen first, so that the count going back to 0 after the read can be seen.
    Choose(CConfTabBaseSCap::kKeyNumList, 2);
    // On KR4x01 the channel count is in 0x0A, K1 in 0xAB, and the channel numbers start at 0x59,
    // so the last of these three sets the number of the fourth channel to 7.
    chip_->setSelfCapRegister(0x0A, 12);
    chip_->setSelfCapRegister(0xAB, 30);
    chip_->setSelfCapRegister(0x59 + 3, 7);
    Button(CConfTabBaseSCap::kGetFwConfigButton)->click();
    Settle();
    EXPECT_EQ(List(CConfTabBaseSCap::kChannelNumList)->currentIndex(), 12);
    EXPECT_EQ(List(CConfTabBaseSCap::kK1List)->currentText(), "30");
    EXPECT_EQ(List(CConfTabBaseSCap::kKeyNumList)->currentIndex(), 0) << "KR4x01 leaves no keys";
    EXPECT_EQ(page_->KeyCount(), 0);
    EXPECT_EQ(Scap().channels, 12);
    EXPECT_EQ(page_->ViewSettings().numbers[3], 7);
    // 12 channels in two rows need 6 columns and a label. Column 4 pairs the fourth channel, now
    // numbered 7, with channel 4 + 6 = 10, hence "7/10".
    EXPECT_EQ(Page()->DifferModel().columnCount(), 1 + 6);
    EXPECT_EQ(Page()->DifferModel().headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "7/10");
    EXPECT_TRUE(Button(CConfTabBaseSCap::kGetFwConfigButton)->isEnabled());
    EXPECT_EQ(Page()->Engine().StopFlag(), 0);

    // 70 channels are more than 64 and a CF of 16 is above the limit of 15. Both lists have to
    // keep what they showed, 12 and "11", and the status line reports the refusal.
    chip_->setSelfCapRegister(0x0A, 70);
    chip_->setSelfCapRegister(0x11, 16);
    Button(CConfTabBaseSCap::kGetFwConfigButton)->click();
    Settle();
    EXPECT_EQ(List(CConfTabBaseSCap::kChannelNumList)->currentIndex(), 12);
    EXPECT_EQ(List(CConfTabBaseSCap::kCfList)->currentText(), "11");
    EXPECT_EQ(StatusText(), "Invalid Parameter!");
}

TEST_F(SCapPageTest, TheLayoutButtonsAndTheHiddenControls) {
    Open();
    for (int id : {CConfTabBaseSCap::kGlobalOffsetList, CConfTabBaseSCap::kVdd5SecondList,
                   CConfTabBaseSCap::kFourRowsButton, CConfTabBaseSCap::kChannelGrid,
                   CConfTabBaseSCap::kOutputNoiseButton, CConfTabBaseSCap::kNoiseBaseNumEdit,
                   CConfTabBaseSCap::kNoiseMaxNumEdit}) {
        EXPECT_TRUE(page_->Control(id)->isHidden()) << id;
    }
    Choose(CConfTabBaseSCap::kSetRowsList, 2);  // "4"
    EXPECT_EQ(Page()->DifferModel().rowCount(), 4);
    // The raw grid has two rows for each of the 4 groups, the readings and their Ci, so 4 * 2 = 8,
    // and row 2 starts the second group. With one channel to a column the header is a single
    // number.
    EXPECT_EQ(Page()->RawModel().rowCount(), 8);
    EXPECT_EQ(Cell(Page()->RawModel(), 2, 0), "Rd2");
    EXPECT_EQ(Page()->DifferModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "1");
    Choose(CConfTabBaseSCap::kSetRowsList, 1);  // "3"
    EXPECT_EQ(Page()->NoiseModel().rowCount(), 3);
    // A label, 18 / 3 = 6 channel columns and one column for the total.
    EXPECT_EQ(Page()->NoiseModel().columnCount(), 1 + 6 + 1);

    QPushButton* four = Button(CConfTabBaseSCap::kFourRowsButton);
    // Called directly because the button is hidden. Its text names the layout that the next press
    // brings: "2 rows" while 4 are in force, and the other way round.
    page_->OnFourRows();
    EXPECT_EQ(four->text(), "2 rows");
    EXPECT_EQ(Scap().rowsPerGroup, 4);
    page_->OnFourRows();
    EXPECT_EQ(four->text(), "4 rows");
    EXPECT_EQ(Scap().rowsPerGroup, 2);

    // "Noise Test" opens the noise dialog over this page, its button disabled while it is open.
    QPushButton* noise = Button(CConfTabBaseSCap::kNoiseTestButton);
    noise->click();
    Settle();
    CNoiseTestDlg* dialog = nullptr;
    // The dialog is a window of its own, so it is looked for among the application's top-level
    // widgets; the first match is kept. It stays null if the click opened nothing, which the
    // ASSERT below catches before the pointer is used.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        dialog = dialog != nullptr ? dialog : qobject_cast<CNoiseTestDlg*>(w);
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(noise->isEnabled());
    // Closing the dialog has to give the button back, or the noise test could be opened just once.
    dialog->OnCloseButton();
    Settle();
    EXPECT_TRUE(noise->isEnabled());

    QPushButton* div = Button(CConfTabBaseSCap::kUnDivCfButton);
    // As with the rows button, the text names what the next press does: "Div CF" is shown while
    // the values are undivided.
    div->click();
    EXPECT_EQ(div->text(), "Div CF");
    EXPECT_TRUE(Scap().undivided);
    div->click();
    EXPECT_EQ(div->text(), "UnDiv CF");
    EXPECT_FALSE(Scap().undivided);
}

}  // namespace
}  // namespace rawtest
