// Every chip operation of the configuration window and its pages pauses the acquisition before it
// talks to the chip. In the main window on the simulated board, on the virtual clock, with a tick
// held in the middle of its frame: the operation's first chip access comes no sooner than its wait
// after the stop flag was set, and only after the tick's last transfer; with both under way it
// comes after the longer of the two, not after their sum.

#include "GatedComm.h"
#include "WaitFor.h"
#include "WindowTestSupport.h"

#include "rawdata/conffile/ChipCalibFile.h"
#include "rawdata/ui/CConfTabBase.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "rawdata/ui/scap/CConfTabBaseSCap.h"
#include "shell/CommTable.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "sim/SimWorld.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace rawtest {
namespace {

using namespace std::chrono_literals;

class OperationPauseTest;

// One chip operation as the operator starts it.
struct PausedOperation {
    const char* name;
    std::int64_t wait;                     // ms from the stop flag to the first chip access
    std::optional<std::int64_t> classTwo;  // the wait with chip class 2, where the operation has one
    bool selfCap = false;                  // on the "【S-Cap_Config】" tab of a self-capacitance chip
    // Brings the window where the operation can be started (the acquisition stopped meanwhile).
    std::function<void(OperationPauseTest&, bool classTwo)> prepare;
    std::function<void(OperationPauseTest&)> run;
};

void PrintTo(const PausedOperation& op, std::ostream* os) {
    *os << op.name;
}

class OperationPauseTest : public ConfigWindowTest, public ::testing::WithParamInterface<PausedOperation> {
public:
    using ConfigWindowTest::Page;

    void SetUp() override {
        ConfigWindowTest::SetUp();
        // The protocol object the window reaches the chip through, with row reads the test can hold.
        auto gated = std::make_unique<GatedComm>();
        gated_ = gated.get();
        g_pComm[0] = std::move(gated);
        SetMessageBoxHandler([](const MessageBoxRequest& r) {
            // "Store Clb Result" is confirmed; the calibration's offer to read the result is not taken.
            return r.text.startsWith(QStringLiteral("Do you really")) ? QMessageBox::Yes
                   : r.buttons.testFlag(QMessageBox::No)              ? QMessageBox::No
                                                                      : QMessageBox::Ok;
        });
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
        ConfigWindowTest::TearDown();
        sim::world().setDefaultChipFamily("");
        sim::world().reset();
    }

    // The window open on a mutual-capacitance chip, or on a self-capacitance one with its tab shown.
    void Open(bool selfCap) {
        if (selfCap) {
            ASSERT_TRUE(sim::world().setDefaultChipFamily("KR4x01"));
            sim::world().reset();
        }
        OpenWindow();
        chip_ = Chip();
        ASSERT_NE(chip_, nullptr);
        if (selfCap) {
            QTabBar* strip = Page()->TabControl()->TabBar();
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(CConfTabBaseSCap::kTabItem).center());
            Settle();
            ASSERT_EQ(g_ChipClass.load(), 1u);
        }
    }

    // The operator picks entry index of a list of a page.
    void Choose(QWidget* control, int index) {
        auto* list = qobject_cast<QComboBox*>(control);
        ASSERT_NE(list, nullptr);
        ASSERT_LT(index, list->count());
        list->setCurrentIndex(index);
        emit list->activated(index);
        Settle();
    }
    void Click(QWidget* control) {
        QTest::mouseClick(qobject_cast<QPushButton*>(control), Qt::LeftButton);
        Settle();
    }
    void Edit(MatrixGridModel& model, int row, int column, const char* text) {
        ASSERT_TRUE(model.flags(model.index(row, column)).testFlag(Qt::ItemIsEditable))
            << row << "," << column;
        model.setData(model.index(row, column), QString::fromLatin1(text), Qt::EditRole);
        Settle();
    }
    // The M-Cap chip type: 4 (chip class 0) or 5 (chip class 2, paged registers).
    void ChipType(bool classTwo) {
        Choose(g_pConfTabBase->Control(CConfTabBase::kChipTypeList), classTwo ? 5 : 4);
        ASSERT_EQ(g_ChipClass.load(), classTwo ? 2u : 0u);
    }
    CConfTabApp* App() const {
        return qobject_cast<CConfTabApp*>(Page()->TabControl()->Page(CConfTabApp::kTabItem));
    }
    // The chip read back with its last five Tx channels in bank 1: the bank view.
    void BankView() {
        for (int i = 0; i < 15; ++i) {
            chip_->setFactoryRegister(static_cast<std::uint8_t>(0x1A + i),
                                      static_cast<std::uint8_t>(i < 10 ? i : 0x40 | i));
        }
        chip_->setFactoryRegister(0x0A, 15);
        chip_->setFactoryRegister(0x0B, 10);
        Page()->SetChipType(5);
        Page()->ReadAllConf();
        Settle();
        ASSERT_TRUE(Page()->Shown().bankView);
    }
    // A configuration file of the window's 15 x 10 channels to load.
    QString ConfFile() {
        ChipCalibFile f;
        f.txNum = 15;
        f.rxNum = 10;
        f.chipType = 4;
        f.txOrder.fill(0xFF);
        const std::vector<std::uint8_t> bytes = EncodeChipCalibFile(f);
        const QString path = dir_.filePath(QStringLiteral("panel.dat"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    GatedComm* gated_ = nullptr;
    std::shared_ptr<sim::FramedChip> chip_;
    QTemporaryDir dir_;
};

std::string PauseCaseName(const ::testing::TestParamInfo<PausedOperation>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c != 0; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

TEST_P(OperationPauseTest, TalksToTheChipOnlyAfterItsWaitAndTheTickUnderWay) {
    const PausedOperation& op = GetParam();
    Open(op.selfCap);
    RawDataEngine& engine = Page()->Engine();
    std::vector<std::pair<bool, std::int64_t>> classes{{false, op.wait}};
    if (op.classTwo) {
        classes.emplace_back(true, *op.classTwo);
    }
    for (const auto& [classTwo, wait] : classes) {
        // A tick that ends after the wait, and one that ends before it.
        for (const std::int64_t tickMs : {wait + 300, wait / 2}) {
            SCOPED_TRACE(std::string(classTwo ? "chip class 2, " : "") + "a tick of " +
                         std::to_string(tickMs) + " ms more");
            op.prepare(*this, classTwo);
            SendPageMessage(Page(), WM_PAGE_ACTIVATE);
            clock_.advanceMs(200);  // the chip has settled after the activation
            Settle();
            ASSERT_TRUE(engine.IsTicking());
            ASSERT_EQ(engine.StopFlag(), 0);

            // A tick caught before its first row read: its factory entry and scan are done.
            const std::size_t tickRows = op.selfCap ? 1 : g_PanelConf.nTxNum;
            gated_->HoldRow(0);
            std::thread tick([this] { timer_->fire(1); });
            ASSERT_TRUE(gated_->WaitUntilHeld());
            const std::size_t before = chip_->frames().size();

            // The rest of the tick takes tickMs from the moment the operation sets the stop flag.
            std::atomic<std::int64_t> flagSetMs{-1};
            std::thread rest([&] {
                const bool paused = testsupport::waitFor([&] { return engine.StopFlag() == 1; }, 10s);
                flagSetMs = clock_.nowMs();
                if (paused) {
                    clock_.advanceMs(tickMs);
                }
                gated_->Release();
            });
            op.run(*this);
            rest.join();
            tick.join();
            Settle();

            ASSERT_GE(flagSetMs.load(), 0);
            const auto frames = chip_->frames();
            ASSERT_GT(frames.size(), before + tickRows) << "the operation talked to the chip";
            for (std::size_t i = before; i < before + tickRows; ++i) {
                ASSERT_FALSE(frames[i].written.empty());
                EXPECT_EQ(frames[i].written[0], 0xF5) << "the tick's row reads come first, nothing between";
            }
            const std::int64_t firstAccess = frames[before + tickRows].atMs;
            EXPECT_GE(firstAccess, flagSetMs + wait) << "no sooner than the wait after the stop flag";
            EXPECT_GE(firstAccess, frames[before + tickRows - 1].atMs) << "not while the tick runs";
            EXPECT_EQ(firstAccess, flagSetMs + std::max(wait, tickMs))
                << "the wait and the tick run side by side";

            SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
            Settle();
        }
    }
}

const PausedOperation kPausedOperations[] = {
    {"Chip Vol", 500, 1200, false, [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Choose(g_pConfTabBase->Control(CConfTabBase::kChipVolList), 2); }},
    {"Gain", 500, 1200, false, [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Choose(g_pConfTabBase->Control(CConfTabBase::kGainList), 5); }},
    {"Start Rx", 500, 1200, false, [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Choose(g_pConfTabBase->Control(CConfTabBase::kStartRxList), 1); }},
    {"Auto Clb_FW", 500, 1200, false, [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Click(g_pConfTabBase->Control(CConfTabBase::kAutoClbFwButton)); }},
    {"Get Conf All", 500, 1200, false, [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Click(g_pConfTabBase->Control(CConfTabBase::kGetConfAllButton)); }},
    {"Store Clb Result", 500, 1200, false, [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Click(g_pConfTabBase->Control(CConfTabBase::kStoreClbButton)); }},
    {"Tx order typed into its grid", 500, 1200, false,
     [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Edit(g_pConfTabBase->TxOrderModel(), 1, 1, "4"); }},
    {"Input Conf", 500, 1200, false,
     [](OperationPauseTest& t, bool classTwo) {
         t.ChipType(classTwo);
         SetFileDialogChooser([path = t.ConfFile()](const FileDialogRequest&) { return path; });
     },
     [](OperationPauseTest&) { g_pConfTabBase->OnInputConf(); }},
    {"a Tx Cap typed into the differ grid", 500, 1200, false,
     [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Edit(t.Page()->DifferModel(), 0, 11, "20"); }},
    {"an Rx Offset typed into the raw grid", 500, 1200, false,
     [](OperationPauseTest& t, bool classTwo) { t.ChipType(classTwo); },
     [](OperationPauseTest& t) { t.Edit(t.Page()->RawModel(), 15, 3, "4"); }},
    {"a differ recording's base", 500, 1200, false,
     [](OperationPauseTest& t, bool classTwo) {
         t.ChipType(classTwo);
         auto* type = qobject_cast<QComboBox*>(t.App()->Control(CConfTabApp::kRecordTypeList));
         type->setCurrentIndex(1);  // "Differ"
     },
     [](OperationPauseTest& t) { t.Page()->StartRecord(100); }},
    {"Get ADC Data", 1000, std::nullopt, false,
     [](OperationPauseTest& t, bool) {
         // The dialog's worker starts with the chip's factory mode.
         t.App()->SetAdcCapture(
             [&t](QWidget*) { t.Page()->Engine().ChipCall([](CComm& c) { return c.EnterFactoryMode(); }); });
     },
     [](OperationPauseTest& t) { t.App()->OnGetAdcData(); }},
    {"a Tx Cap of the bank view", 500, 1200, false,
     [](OperationPauseTest& t, bool classTwo) {
         t.BankView();
         t.ChipType(classTwo);  // the view stays whatever the class
     },
     [](OperationPauseTest& t) { t.Edit(t.Page()->DifferModel(), 0, 11, "20"); }},
    {"a bank's Rx Cap", 1200, 1200, false,
     [](OperationPauseTest& t, bool classTwo) {
         t.BankView();
         t.ChipType(classTwo);
     },
     [](OperationPauseTest& t) { t.Edit(t.Page()->DifferModel(), 16, 2, "20"); }},
    {"S-Cap Cf", 100, std::nullopt, true, [](OperationPauseTest&, bool) {},
     [](OperationPauseTest& t) { t.Choose(g_pConfTabBaseSCap->Control(CConfTabBaseSCap::kCfList), 5); }},
    {"Get FW Config", 100, std::nullopt, true, [](OperationPauseTest&, bool) {},
     [](OperationPauseTest& t) {
         t.Click(g_pConfTabBaseSCap->Control(CConfTabBaseSCap::kGetFwConfigButton));
     }},
    {"Get Ci", 100, std::nullopt, true, [](OperationPauseTest&, bool) {},
     [](OperationPauseTest& t) { t.Click(g_pConfTabBaseSCap->Control(CConfTabBaseSCap::kGetCiButton)); }},
    {"a Ci typed into the raw grid", 500, std::nullopt, true, [](OperationPauseTest&, bool) {},
     [](OperationPauseTest& t) { t.Edit(t.Page()->RawModel(), 1, 2, "33"); }},
    {"Refresh Base reads the CF factor", 100, std::nullopt, true, [](OperationPauseTest&, bool) {},
     [](OperationPauseTest& t) { t.Page()->OnRefreshBase(); }},
};

INSTANTIATE_TEST_SUITE_P(Operations, OperationPauseTest, ::testing::ValuesIn(kPausedOperations),
                         PauseCaseName);

}  // namespace
}  // namespace rawtest
