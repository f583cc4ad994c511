// The bank view of the configuration window's differ and raw grids, and the chip configuration file,
// in the main window on the simulated board: the grids after "Get Conf All" on a chip with Tx
// channels in banks 1 to 3, their titles, blank cells, pass-rate cell and colours, an edit of a
// bank's trim, and "Output Conf..." / "Input Conf..." checked against the simulated chip's frames.

#include "WindowTestSupport.h"

#include "core/LinkGate.h"
#include "rawdata/conffile/ChipCalibFile.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "sim/SimBoard.h"
#include "sim/SimWorld.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace rawtest {
namespace {

using Mode = sim::FramedChip::Mode;

constexpr std::uint8_t kSelect = 0x6F;

class BankViewTest : public ConfigWindowTest {
protected:
    void SetUp() override {
        ConfigWindowTest::SetUp();
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back(r.text.toStdString() + " | " + r.caption.toStdString());
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
        ConfigWindowTest::TearDown();
    }
    // The window open and activated once (the chip in factory mode), then stopped again so that
    // nothing but the test talks to the chip.
    void Open() {
        OpenWindow();
        SendPageMessage(Page(), WM_PAGE_ACTIVATE);
        SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
        chip_ = Chip();
        ASSERT_NE(chip_, nullptr);
        ASSERT_EQ(chip_->mode(), Mode::Factory);
        chip_->clearFrames();
        clock_.clearDelays();
    }
    // The operator's choice in the next file dialogs.
    void Choose(const QString& path) {
        SetFileDialogChooser([path](const FileDialogRequest& r) -> std::optional<QString> {
            EXPECT_EQ(r.filter, "dat files (*.dat)|*.dat||");
            EXPECT_EQ(r.defaultExtension, "dat");
            return path;
        });
    }
    // The factory registers written, in order.
    std::vector<std::uint8_t> Written() const {
        std::vector<std::uint8_t> regs;
        for (const auto& f : chip_->frames()) {
            if (f.written.size() == 4 && f.written[0] == 0xF3) {
                regs.push_back(f.written[1]);
            }
        }
        return regs;
    }
    ChipConfig Config() const {
        return Page()->Engine().WithState([](const RawDataState& s) { return s.config; });
    }
    QString Cell(MatrixGridModel& model, int row, int column) const {
        return model.index(row, column).data().toString();
    }

    std::shared_ptr<sim::FramedChip> chip_;
    std::vector<std::string> boxes_;
    QTemporaryDir dir_;
};

// A chip of type 5 with 15 Tx channels, the last five of them in bank 1, and 10 Rx channels whose
// trims tell the banks apart: cap 10 * bank + j, offsets bank + 1.
void ConfigureTenAndFive(sim::FramedChip& chip) {
    chip.setFactoryRegister(0x0A, 15);
    chip.setFactoryRegister(0x0B, 10);
    for (int i = 0; i < 15; ++i) {
        chip.setFactoryRegister(static_cast<std::uint8_t>(0x1A + i),
                                static_cast<std::uint8_t>(i < 10 ? i : 0x40 | i));
    }
    for (std::uint8_t bank = 0; bank < 2; ++bank) {
        for (int j = 0; j < 10; ++j) {
            chip.setBankRegister(bank, static_cast<std::uint8_t>(0x52 + j),
                                 static_cast<std::uint8_t>(10 * bank + j));
        }
        for (int k = 0; k < 5; ++k) {
            chip.setBankRegister(bank, static_cast<std::uint8_t>(0x70 + k),
                                 static_cast<std::uint8_t>(0x11 * (bank + 1)));
        }
    }
}

TEST_F(BankViewTest, GetConfAllOnABankChipShowsTheBankViews) {
    Open();
    CConfigDlg* page = Page();
    ConfigureTenAndFive(*chip_);
    page->SetChipType(5);
    g_ChipClass = 2;
    page->ReadAllConf();
    Settle();
    ASSERT_TRUE(page->Shown().bankView);

    QStringList differTitles;
    QStringList rawTitles;
    for (int row = 0; row < page->DifferModel().rowCount(); ++row) {
        differTitles << Cell(page->DifferModel(), row, 0);
        rawTitles << Cell(page->RawModel(), row, 0);
    }
    EXPECT_EQ(differTitles, (QStringList{"Tx1", "Tx2", "Tx3", "Tx4", "Tx5", "Tx6", "Tx7", "Tx8", "Tx9",
                                         "Tx10", "Cap_0", "Tx11", "Tx12", "Tx13", "Tx14", "Tx15", "Cap_1"}));
    EXPECT_EQ(rawTitles.at(10), "Offset_0");
    EXPECT_EQ(rawTitles.at(16), "Offset_1");
    EXPECT_EQ(page->RawModel().rowCount(), 17);

    // Differ values for the shades: 1280 steps 256 (dark red); 3000 would wrap in the plain view
    // but stays at the darkest shade here.
    page->Engine().WithState([](RawDataState& s) {
        s.differ[0][0] = 1280;
        s.differ[11][1] = 3000;
        s.differ[12][2] = -5;
        s.raw[11][0] = 8123;
        s.differPassRate = 97.0f;
    });
    page->Engine().Publish();
    page->ShowNewestSnapshot();
    const QColor trim(20, 50, 180);
    const QVariant none;
    const struct {
        const char* name;
        bool differ;
        int row;
        int column;
        QString text;
        QVariant background;
        QVariant foreground;
        bool editable;
    } cells[] = {
        {"Tx1 differ 1280", true, 0, 1, "1280", QColor(127, 0, 0), QColor(Qt::white), false},
        {"Tx12 differ 3000: held at the darkest", true, 12, 2, "3000", QColor(0, 0, 0), QColor(Qt::white),
         false},
        {"Tx13 differ -5", true, 13, 3, "-5", QColor(254, 254, 255), QColor(Qt::black), false},
        {"a Tx row's title", true, 11, 0, "Tx11", none, none, false},
        {"Tx11's cap in the last column", true, 11, 11, "32", none, trim, true},
        {"Cap_0, Rx 4", true, 10, 4, "3", none, trim, true},
        {"Cap_1, Rx 4", true, 16, 4, "13", none, trim, true},
        {"Cap_1's last cell: a blank", true, 16, 11, " ", none, trim, false},
        {"Cap_0's last cell: a blank", true, 10, 11, " ", none, trim, false},
        {"raw Tx12, Rx 1", false, 12, 1, "8123", none, trim, false},
        {"raw title", false, 12, 0, "Tx12", none, trim, false},
        {"Offset_1, Rx 2", false, 16, 2, "2", none, trim, true},
        {"Offset_0, Rx 1", false, 10, 1, "1", none, trim, true},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.name);
        MatrixGridModel& model = c.differ ? page->DifferModel() : page->RawModel();
        const QModelIndex index = model.index(c.row, c.column);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.text);
        EXPECT_EQ(index.data(Qt::BackgroundRole), c.background);
        EXPECT_EQ(index.data(Qt::ForegroundRole), c.foreground);
        EXPECT_EQ(model.flags(index).testFlag(Qt::ItemIsEditable), c.editable);
    }

    // The pass rate stands only in bank 3's trim row: one Tx channel in each bank.
    page->Engine().WithState([](RawDataState& s) { s.bank.txCounts = {1, 1, 1, 1}; });
    page->SetUsedTx(4, 3);
    EXPECT_EQ(page->DifferModel().rowCount(), 8);
    EXPECT_EQ(Cell(page->DifferModel(), 7, 0), "Cap_3");
    EXPECT_EQ(Cell(page->DifferModel(), 7, 11), "97.0%");
    EXPECT_EQ(Cell(page->DifferModel(), 5, 11), " ");

    // Grids rebuilt without the trim rows show the plain view again.
    page->SetUsedTx(4, 0);
    EXPECT_FALSE(page->Shown().bankView);
    EXPECT_EQ(Cell(page->DifferModel(), 0, 0), "1");
}

TEST_F(BankViewTest, ATypedBankCapIsLimitedAndWrittenAfterItsBankIsSelected) {
    Open();
    CConfigDlg* page = Page();
    ConfigureTenAndFive(*chip_);
    page->SetChipType(5);
    g_ChipClass = 2;
    page->ReadAllConf();
    page->Engine().WithState([](RawDataState& s) { s.config.capMax = 127; });
    chip_->clearFrames();
    clock_.clearDelays();
    MatrixGridModel& model = page->DifferModel();
    model.setData(model.index(16, 2), QStringLiteral("200"), Qt::EditRole);
    Settle();
    EXPECT_EQ(Cell(model, 16, 2), "127");
    EXPECT_EQ(chip_->bankRegister(1, 0x53), 127);
    EXPECT_EQ(chip_->bankRegister(0, 0x53), 1) << "bank 0 untouched";
    EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{1200});
    EXPECT_EQ(Written(), (std::vector<std::uint8_t>{kSelect, 0x53}));
    EXPECT_EQ(chip_->frames().front().written[2], 1) << "bank 1 selected";
    EXPECT_EQ(StatusText(), "Comm OK.");

    // The selection refused: nothing written, the selection's error shown.
    chip_->refuseBankSelects(1, 1);
    chip_->clearFrames();
    model.setData(model.index(16, 2), QStringLiteral("5"), Qt::EditRole);
    Settle();
    EXPECT_EQ(Written(), std::vector<std::uint8_t>{kSelect});
    EXPECT_EQ(chip_->bankRegister(1, 0x53), 127);
    EXPECT_TRUE(StatusIsError());
}

// ---- The chip configuration file -----------------------------------------------------------------

TEST_F(BankViewTest, AFreshSaveIsTheWholeRecordAndSaveLoadSaveGivesTheSameBytes) {
    Open();
    const QString first = dir_.filePath(QStringLiteral("first.dat"));
    Choose(first);
    Page()->SaveConfFile();
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fresh = file.readAll();
    ASSERT_EQ(fresh.size(), 426);
    EXPECT_EQ(fresh.mid(332, 80), QByteArray(80, '\xFF')) << "no Tx order set";
    EXPECT_EQ(fresh.mid(12, 320), QByteArray(320, '\0')) << "zero trims";
    EXPECT_EQ(fresh.mid(412), QByteArray(14, '\0')) << "zero reserved bytes";
    EXPECT_TRUE(chip_->frames().empty()) << "a save does not touch the chip";

    // A file with trims, order and reserved bytes of its own goes in and comes out unchanged.
    std::vector<std::uint8_t> bytes(fresh.begin(), fresh.end());
    for (std::size_t i = 12; i < 426; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    bytes[0] = 15;
    bytes[4] = 10;
    const QString loaded = dir_.filePath(QStringLiteral("loaded.dat"));
    QFile out(loaded);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    out.close();
    Choose(loaded);
    Page()->LoadConfFile();
    const QString second = dir_.filePath(QStringLiteral("second.dat"));
    Choose(second);
    Page()->SaveConfFile();
    QFile again(second);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray(reinterpret_cast<const char*>(bytes.data()), 426));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BankViewTest, LoadingWritesTheTrimsInOrderThenTheCountsAndLeavesTheChipClass) {
    Open();
    ChipCalibFile f;
    f.txNum = 15;
    f.rxNum = 10;
    f.chipType = 5;
    f.txOrder.fill(0xFF);
    for (int i = 0; i < 80; ++i) {
        f.txCap[i] = static_cast<std::uint8_t>(100 + i);
        f.rxCap[i] = static_cast<std::uint8_t>(50 + i);
        f.txOffset[i] = 7;
        f.rxOffset[i] = 9;
    }
    const std::vector<std::uint8_t> bytes = EncodeChipCalibFile(f);
    const QString path = dir_.filePath(QStringLiteral("panel.dat"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    out.close();
    g_ChipClass = 0;
    Choose(path);
    Page()->LoadConfFile();
    Settle();

    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 15; ++i) {
        expected.push_back(static_cast<std::uint8_t>(0x62 + i / 2));  // Tx offset
        expected.push_back(static_cast<std::uint8_t>(0x36 + i));      // Tx cap
    }
    for (int j = 0; j < 10; ++j) {
        expected.push_back(static_cast<std::uint8_t>(0x70 + j / 2));  // Rx offset
        expected.push_back(static_cast<std::uint8_t>(0x52 + j));      // Rx cap
    }
    expected.push_back(0x0A);  // the counts, last
    expected.push_back(0x0B);
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(chip_->factoryRegister(0x0A), 15);
    EXPECT_EQ(chip_->factoryRegister(0x0B), 10);
    EXPECT_EQ(chip_->factoryRegister(0x36 + 14), 114);
    EXPECT_EQ(chip_->factoryRegister(0x52 + 9), 59);
    ASSERT_FALSE(clock_.delays().empty());
    EXPECT_EQ(clock_.delays().front(), 500);
    EXPECT_EQ(g_ChipClass.load(), 0u) << "the file's chip type is not applied";
    EXPECT_EQ(Config().chipType, 5);
    EXPECT_EQ(g_PanelConf.nTxNum, 15u);
    EXPECT_EQ(Page()->DifferModel().rowCount(), 16);
    EXPECT_EQ(Page()->Engine().StopFlag(), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BankViewTest, ABadFileOrAFailedWriteIsReportedAndABadFileSendsNothing) {
    Open();
    const std::vector<std::uint8_t> good = EncodeChipCalibFile(ChipCalibFileOf(ChipConfig{}, 15, 10));
    const auto withCount = [&](std::uint8_t tx) {
        auto bytes = good;
        bytes[0] = tx;
        return bytes;
    };
    const struct {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes;  // none: no file
        std::function<void(BankViewTest&)> fault;
        std::string box;
        bool sends;
    } rows[] = {
        {"425 bytes",
         std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         {},
         "Invalid conf file: it is too short! | Error",
         false},
        {"a Tx count of 81",
         withCount(81),
         {},
         "Invalid conf file: the Tx or Rx count is not 1 to 80! | Error",
         false},
        {"no such file", std::nullopt, {}, "Can't open file! | Error", false},
        {"Tx 0's offset write refused", good,
         [](BankViewTest&) {
             sim::Fault nack = sim::Fault::error(sim::board_error::kI2cWriteNack, 0x21);
             nack.skip = 1;
             sim::world().board(0)->faults().add(nack);
         },
         "Write trims failed (1 of 50): IIC Write Error! | Error", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir_.filePath(QString::fromLatin1(r.name) + ".dat");
        if (r.bytes) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char*>(r.bytes->data()), static_cast<qint64>(r.bytes->size()));
        }
        Page()->Engine().WithState([](RawDataState& s) { s.config.txCap[0] = 42; });
        if (r.fault) {
            r.fault(*this);
        }
        chip_->clearFrames();
        boxes_.clear();
        Choose(path);
        Page()->LoadConfFile();
        EXPECT_EQ(boxes_, std::vector<std::string>{r.box});
        EXPECT_EQ(!chip_->frames().empty(), r.sends);
        EXPECT_EQ(Config().txCap[0], r.sends ? 0 : 42) << "a bad file changes nothing";
    }

    // A save that cannot create its file.
    boxes_.clear();
    Choose(dir_.path());
    Page()->SaveConfFile();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Create file failed! | Error"});

    // Cancelled dialogs do nothing.
    boxes_.clear();
    chip_->clearFrames();
    SetFileDialogChooser([](const FileDialogRequest&) -> std::optional<QString> { return std::nullopt; });
    Page()->LoadConfFile();
    Page()->SaveConfFile();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(chip_->frames().empty());
}

// A board that stops answering after the fifth trim write: the load ends at the first write whose
// reply never came, nothing more goes to the chip (not the counts either), and the message says how
// far it came. The window was held for the pause and one reply timeout: the one reply waited for in
// vain, and no other wait.
TEST_F(BankViewTest, ABoardThatStopsAnsweringEndsTheLoadWithinOneReplyTimeout) {
    Open();
    const std::vector<std::uint8_t> bytes = EncodeChipCalibFile(ChipCalibFileOf(ChipConfig{}, 15, 10));
    const QString path = dir_.filePath(QStringLiteral("panel.dat"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    out.close();
    const auto board = sim::world().board(0);
    // The fifth write ends with the eighth transfer: an offset write reads its register first.
    sim::Fault silent = sim::Fault::drop(0x21, -1);
    silent.skip = 8;
    board->faults().add(silent);
    board->clearLog();
    Choose(path);
    Page()->LoadConfFile();
    board->faults().clear();

    EXPECT_EQ(boxes_, std::vector<std::string>{"Write trims stopped: Wait Response Timeout! The link stopped "
                                               "answering after 5 of 50 accesses went through; nothing more "
                                               "was sent. | Error"});
    EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Withheld), 1u) << "one reply waited for";
    EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{500}) << "the pause, and no other wait";
    EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x62, 0x36, 0x62, 0x37, 0x63, 0x38}))
        << "the sixth write reached the chip unanswered; nothing after it, not the counts";
    EXPECT_EQ(Page()->DifferModel().rowCount(), 16) << "the grids follow the file's counts";
    EXPECT_EQ(Page()->Engine().StopFlag(), 0);
    EXPECT_FALSE(TheLinkGate().HeldElsewhere());
}

}  // namespace
}  // namespace rawtest
