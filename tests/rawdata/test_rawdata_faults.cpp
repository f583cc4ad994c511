// The configuration window's long operations under each fault the simulated board can put on its
// transfers: "Get Conf All", "Input Conf...", a PC calibration run, an ADC capture and the start of a
// differ recording, in the main window on the default board. The fault begins in the middle of the
// operation (after `skip` chip transfers were answered) and lasts; "the board is gone" removes it
// before the operation. Each row shows that nothing that failed looks finished: no success or finish
// text, a message that names what failed, the board's bus settings and the link records as they
// were and the link free again, the operation over within its stated bound of the virtual clock with
// nothing sent after a transfer that found the link dead, and no file put in place that is not whole.
// Repeated replies are no row: whether a copy is still on its way when the next transfer begins
// depends on timing, so their outcome is not one a row can state.

#include "AdcTestSupport.h"
#include "WindowTestSupport.h"

#include "core/LinkGate.h"
#include "rawdata/adc/AdcCapture.h"
#include "rawdata/calib/CalibrationThread.h"
#include "rawdata/conffile/ChipCalibFile.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "shell/AppPaths.h"
#include "shell/CommTable.h"
#include "shell/FileDialog.h"
#include "shell/PageMessages.h"
#include "sim/SimBoard.h"
#include "sim/SimWorld.h"
#include "sim/chips/CalibrationPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace rawtest {
namespace {

namespace fs = std::filesystem;

enum class Operation { GetConfAll, InputConf, Calibration, AdcCapture, DifferRecording };

enum class Fault {
    TransferRefused,  // the chip does not acknowledge (the board answers with its error)
    RepliesDropped,   // the board stops answering
    RepliesLate,      // its replies come after the host gave up on them
    WriteStalls,      // the host's report writes do not complete
    ChecksumDamaged,  // every reply's checksum is wrong
    WrongReplyKind,   // an acknowledgement where the echo belongs
    BoardRemoved,     // the board leaves the bus as a report arrives
    BoardGone,        // the board left before the operation
};

// Chip transfers answered before the fault begins: a few into each operation's own work.
int SkipOf(Operation op) {
    switch (op) {
        case Operation::GetConfAll:
            return 6;  // the factory entry and the settings: fails in the middle of the reads
        case Operation::InputConf:
            return 8;  // five trim writes (an offset write reads its register first)
        case Operation::Calibration:
            return 60;  // past the trims it keeps, into its first frame
        case Operation::AdcCapture:
            return 10;  // the mode switches and the scan, then a few pages
        case Operation::DifferRecording:
            return 20;  // inside the first frame of the fresh base
    }
    return 0;
}

// The chip's own time to scan a frame: a few polls, 8 ms apart.
constexpr std::int64_t kScanMs = 8 * 3;

// The longest virtual time each operation may take under a fault: its own waits up to the fault.
std::int64_t BoundMsOf(Operation op) {
    switch (op) {
        case Operation::GetConfAll:
            return 500;  // the pause
        case Operation::InputConf:
            return 500;  // the pause
        case Operation::Calibration:
            return kScanMs;  // no wait of its own before the pole search
        case Operation::AdcCapture:
            return kScanMs + 5 * 8;  // 5 ms before each page read, up to the failing one
        case Operation::DifferRecording:
            return 500 + kScanMs;  // the pause, then the first frame of the base
    }
    return 0;
}

// The board went away with the fault (nothing left to compare its settings with).
bool Removes(Fault f) {
    return f == Fault::BoardRemoved || f == Fault::BoardGone;
}

// The fault leaves the link dead rather than refusing each access.
bool KillsTheLink(Fault f) {
    return f == Fault::RepliesDropped || f == Fault::RepliesLate || f == Fault::WriteStalls || Removes(f);
}

struct Row {
    Operation op;
    Fault fault;
    // What the operator is told last (a message box, or the status bar where the operation reports
    // there).
    std::string message;
};

std::string OperationName(Operation op) {
    switch (op) {
        case Operation::GetConfAll:
            return "GetConfAll";
        case Operation::InputConf:
            return "InputConf";
        case Operation::Calibration:
            return "Calibration";
        case Operation::AdcCapture:
            return "AdcCapture";
        case Operation::DifferRecording:
            return "DifferRecording";
    }
    return {};
}

std::string FaultName(Fault f) {
    switch (f) {
        case Fault::TransferRefused:
            return "WhenTheChipRefusesTransfers";
        case Fault::RepliesDropped:
            return "WhenTheBoardStopsAnswering";
        case Fault::RepliesLate:
            return "WhenTheRepliesComeTooLate";
        case Fault::WriteStalls:
            return "WhenTheReportWritesStall";
        case Fault::ChecksumDamaged:
            return "WhenTheReplyChecksumsAreWrong";
        case Fault::WrongReplyKind:
            return "WhenTheRepliesAreOfTheWrongKind";
        case Fault::BoardRemoved:
            return "WhenTheBoardIsPulledMidTransfer";
        case Fault::BoardGone:
            return "WhenTheBoardIsGoneBeforehand";
    }
    return {};
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << OperationName(row.op) << FaultName(row.fault);
}

// What a calibration run told its dialog.
class BoxReporter : public rawdata::calib::ClbReporter {
public:
    void Message(std::string_view) override {}
    void ShowProgress(bool) override {}
    void Progress(int) override {}
    void Pole(int) override {}
    void Running(bool) override {}
    void Box(std::string_view text, std::stop_token) override { boxes.emplace_back(text); }
    void Ended() override { ++ended; }

    std::vector<std::string> boxes;
    int ended = 0;
};

struct Outcome {
    bool finished = false;  // the operation said it succeeded, or went on as if it had
    std::string message;
};

using BusState = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t,
                            std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>;
BusState BusStateOf(const sim::BoardSettings& s) {
    return {s.interface, s.slaveAddress, s.i2cClock, s.i2cByteDelay, s.i2cWriteReadDelay,
            s.spiClock,  s.spiMode,      s.csMode,   s.touchMode,    s.touchCycle};
}
using LinkState =
    std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>;
LinkState LinkStateOf(const LinkConf& c) {
    return {c.nInterface, c.nReadMode, c.nClock, c.nSlaveAddr, c.nSpiMode, c.nProtocol};
}

class RawDataFaultTest : public ConfigWindowTest {
protected:
    void SetUp() override {
        ConfigWindowTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        folder_ = QFile::encodeName(dir_.path()).toStdString();
        oldCurDir_ = g_strCurDir;
        g_strCurDir = dir_.path();
    }
    void TearDown() override {
        SetFileDialogChooser({});
        g_strCurDir = oldCurDir_;
        ConfigWindowTest::TearDown();
    }

    CConfTabApp* App() const {
        return qobject_cast<CConfTabApp*>(Page()->TabControl()->Page(CConfTabApp::kTabItem));
    }

    // What each operation needs before the fault is armed.
    void Prepare(Operation op) {
        switch (op) {
            case Operation::InputConf: {
                const std::vector<std::uint8_t> bytes =
                    rawdata::EncodeChipCalibFile(rawdata::ChipCalibFileOf(rawdata::ChipConfig{}, 15, 10));
                std::ofstream(folder_ / "panel.dat", std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()));
                const QString path = dir_.filePath(QStringLiteral("panel.dat"));
                SetFileDialogChooser(
                    [path](const FileDialogRequest&) -> std::optional<QString> { return path; });
                break;
            }
            case Operation::Calibration:
                Chip()->setCalibrationPanel(
                    std::make_shared<sim::CalibrationPanel>(sim::CalibrationPanelConfig{}));
                break;
            case Operation::AdcCapture:
                std::ofstream(folder_ / "adc.txt", std::ios::binary) << "old decoded";
                std::ofstream(folder_ / "adc_Raw.txt", std::ios::binary) << "old raw";
                break;
            case Operation::DifferRecording:
                qobject_cast<QComboBox*>(App()->Control(CConfTabApp::kRecordTypeList))->setCurrentIndex(1);
                break;
            case Operation::GetConfAll:
                break;
        }
    }

    void Arm(Fault f, int skip) {
        const auto board = sim::world().board(0);
        const auto from = [skip](sim::Fault fault) {
            fault.skip = skip;
            return fault;
        };
        switch (f) {
            case Fault::TransferRefused:
                board->faults().add(sim::Fault::failTransfer({}, skip + 1, -1));
                break;
            case Fault::RepliesDropped:
                board->faults().add(from(sim::Fault::drop(0x21, -1)));
                break;
            case Fault::RepliesLate:
                board->faults().add(from(sim::Fault::late(std::chrono::hours(1), 0x21, -1)));
                break;
            case Fault::WriteStalls:
                board->faults().add(from(sim::Fault::stallWrite(0x21, -1)));
                break;
            case Fault::ChecksumDamaged:
                board->faults().add(from(sim::Fault::damageChecksum(0x21, -1)));
                break;
            case Fault::WrongReplyKind:
                board->faults().add(from(sim::Fault::wrongKind(sim::kKindAck, 0x21, -1)));
                break;
            case Fault::BoardRemoved:
                board->faults().add(sim::Fault::removeMidTransfer(0x21, skip));
                break;
            case Fault::BoardGone:
                sim::world().remove(board);
                ASSERT_TRUE(shelltest::waitUntil([] { return g_LinkConf.bOpened == 0; }));
                break;
        }
    }

    Outcome Run(Operation op, Boxes& boxes) {
        Outcome out;
        switch (op) {
            case Operation::GetConfAll:
                Page()->ReadAllConf();
                out.finished = !StatusIsError();
                out.message = StatusText().toStdString();
                break;
            case Operation::InputConf:
                Page()->LoadConfFile();
                out.finished = boxes.shown.empty();
                out.message = boxes.shown.empty() ? std::string() : boxes.shown.back().text;
                break;
            case Operation::Calibration: {
                BoxReporter reporter;
                rawdata::calib::ClbJob job;
                job.comm = [] { return CurrentComm(); };
                rawdata::calib::CalibrationThread(job, reporter, {});
                EXPECT_EQ(reporter.ended, 1);
                for (const std::string& b : reporter.boxes) {
                    out.finished = out.finished || b == rawdata::calib::kCalibrationDoneText;
                }
                out.message = reporter.boxes.empty() ? std::string() : reporter.boxes.back();
                break;
            }
            case Operation::AdcCapture: {
                adctest::RecordingAdcReporter reporter;
                const rawdata::AdcCaptureOutcome outcome = rawdata::RunAdcCapture(
                    [] { return CurrentComm(); }, {(folder_ / "adc.txt").string(), 1, 0}, reporter, {});
                const auto shown = reporter.Boxes();
                out.finished = outcome.end == rawdata::AdcCaptureEnd::Succeeded;
                for (const auto& b : shown) {
                    out.finished = out.finished || b.text == "Succeed in Getting ADC Data!";
                }
                out.message = shown.empty() ? std::string() : shown.back().text;
                break;
            }
            case Operation::DifferRecording:
                QTest::mouseClick(qobject_cast<QPushButton*>(App()->Control(CConfTabApp::kRecordButton)),
                                  Qt::LeftButton);
                // The base calculation's status is posted to the window.
                QCoreApplication::sendPostedEvents(Page(), 0);
                out.finished = Page()->Engine().WithState([](const RawDataState& s) { return s.recording; });
                out.message = StatusText().toStdString();
                break;
        }
        return out;
    }

    // No file of the operation put in place unless whole.
    void ExpectOnlyWholeFiles(Operation op) {
        if (op == Operation::AdcCapture) {
            // The pair as it was, or both files holding the same whole pages.
            const std::string decoded = adctest::ReadFile(folder_ / "adc.txt");
            const std::string raw = adctest::ReadFile(folder_ / "adc_Raw.txt");
            if (decoded == "old decoded") {
                EXPECT_EQ(raw, "old raw");
            } else if (decoded.empty()) {
                EXPECT_EQ(raw, "") << "a capture that read nothing keeps nothing";
            } else {
                // A whole set of 8 frames, or the first pages of one.
                bool paired = decoded.size() == 8 * adctest::Fixture("adc_frame1.txt").size() &&
                              raw.size() == 8 * adctest::Fixture("adc_frame1_Raw.txt").size();
                for (int pages = 0; pages < 8 && !paired; ++pages) {
                    paired = decoded == adctest::FirstPages(pages) && raw == adctest::FirstRawPages(pages);
                }
                EXPECT_TRUE(paired) << "decoded " << decoded.size() << " bytes, raw " << raw.size();
            }
        }
        if (op == Operation::DifferRecording) {
            EXPECT_FALSE(fs::exists(folder_ / "res" / "RecordData.CSV"));
        }
        for (const auto& e : fs::directory_iterator(folder_)) {
            EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
        }
    }

    // The window open with the acquisition stopped again (the chip in factory mode), and what the
    // operation needs.
    void Open(Operation op) {
        OpenWindow();
        SendPageMessage(Page(), WM_PAGE_ACTIVATE);
        SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
        Prepare(op);
    }

    QTemporaryDir dir_;
    fs::path folder_;
    QString oldCurDir_;
};

class RawDataFaults : public RawDataFaultTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RawDataFaults, NothingThatFailedLooksFinished) {
    const Row& row = GetParam();
    Boxes boxes;
    Open(row.op);
    const auto board = sim::world().board(0);
    const BusState busBefore = BusStateOf(board->settings());
    const LinkState linkBefore = LinkStateOf(g_LinkConf);
    const int skip = SkipOf(row.op);
    board->clearLog();
    Arm(row.fault, skip);
    const std::int64_t startMs = clock_.nowMs();

    const Outcome out = Run(row.op, boxes);

    const std::int64_t spentMs = clock_.nowMs() - startMs;
    const sim::ReportLog log = board->log();
    board->faults().clear();
    EXPECT_FALSE(out.finished);
    EXPECT_EQ(out.message, row.message);
    EXPECT_LE(spentMs, BoundMsOf(row.op));
    if (KillsTheLink(row.fault)) {
        // Nothing after the first transfer that found the link dead: at most one reply waited for.
        std::size_t transfers = 0;
        for (const sim::Report& r : log.reports(sim::LogEntry::Kind::Request)) {
            transfers += r[4] == 0x21 ? 1 : 0;
        }
        const bool reachesTheBoard = row.fault == Fault::RepliesDropped || row.fault == Fault::RepliesLate;
        const std::size_t answered = row.fault == Fault::BoardGone ? 0 : static_cast<std::size_t>(skip);
        EXPECT_EQ(transfers, answered + (reachesTheBoard ? 1 : 0));
    }
    if (!Removes(row.fault)) {
        EXPECT_EQ(BusStateOf(board->settings()), busBefore);
        EXPECT_EQ(LinkStateOf(g_LinkConf), linkBefore);
    }
    EXPECT_FALSE(TheLinkGate().HeldElsewhere());
    EXPECT_TRUE(TheLinkGate().Take(std::chrono::milliseconds(0))) << "the link is free";
    ExpectOnlyWholeFiles(row.op);
}

// Filled in below, one line per operation and fault.
std::vector<Row> Rows();

INSTANTIATE_TEST_SUITE_P(Table, RawDataFaults, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             return OperationName(row.param.op) + FaultName(row.param.fault);
                         });

std::vector<Row> Rows() {
    using O = Operation;
    using F = Fault;
    const std::string stopped = " The link stopped answering; nothing more was sent.";
    const auto trimsStopped = [](const char* status, int through) {
        return std::string("Write trims stopped: ") + status + " The link stopped answering after " +
               std::to_string(through) + " of 50 accesses went through; nothing more was sent.";
    };
    const std::string calibrationFailed = "Automatic calibration has failed!!!!!\r\n";
    return {
        // "Get Conf All": the status bar shows what failed; no counts are taken.
        {O::GetConfAll, F::TransferRefused, "IIC Write Error!"},
        {O::GetConfAll, F::RepliesDropped, "Wait Response Timeout!"},
        {O::GetConfAll, F::RepliesLate, "Wait Response Timeout!"},
        {O::GetConfAll, F::WriteStalls, "Write USB Error!"},
        {O::GetConfAll, F::ChecksumDamaged, "Checksum Error!"},
        {O::GetConfAll, F::WrongReplyKind, "Return Packet Error!"},
        {O::GetConfAll, F::BoardRemoved, "Write USB Error!"},
        {O::GetConfAll, F::BoardGone, "Enter factory mode error"},
        // "Input Conf...": refused writes are counted and the others made; a dead link ends them.
        {O::InputConf, F::TransferRefused, "Write trims failed (45 of 50): IIC Write Error!"},
        {O::InputConf, F::RepliesDropped, trimsStopped("Wait Response Timeout!", 5)},
        {O::InputConf, F::RepliesLate, trimsStopped("Wait Response Timeout!", 5)},
        {O::InputConf, F::WriteStalls, trimsStopped("Write USB Error!", 5)},
        {O::InputConf, F::ChecksumDamaged, "Write trims failed (45 of 50): Checksum Error!"},
        {O::InputConf, F::WrongReplyKind, "Write trims failed (45 of 50): Return Packet Error!"},
        {O::InputConf, F::BoardRemoved, trimsStopped("Write USB Error!", 5)},
        {O::InputConf, F::BoardGone, trimsStopped("No Device!", 0)},
        // A calibration run: the steps that failed, or the dead link.
        {O::Calibration, F::TransferRefused,
         calibrationFailed + "Failed steps: offset, capacitance, voltage, chip calibration"},
        {O::Calibration, F::RepliesDropped, calibrationFailed + "Wait Response Timeout!" + stopped},
        {O::Calibration, F::RepliesLate, calibrationFailed + "Wait Response Timeout!" + stopped},
        {O::Calibration, F::WriteStalls, calibrationFailed + "Write USB Error!" + stopped},
        {O::Calibration, F::ChecksumDamaged,
         calibrationFailed + "Failed steps: offset, capacitance, voltage, chip calibration"},
        {O::Calibration, F::WrongReplyKind,
         calibrationFailed + "Failed steps: offset, capacitance, voltage, chip calibration"},
        {O::Calibration, F::BoardRemoved, calibrationFailed + "Write USB Error!" + stopped},
        {O::Calibration, F::BoardGone, "No device!!!!!"},
        // An ADC capture: the step that failed.
        {O::AdcCapture, F::TransferRefused, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::RepliesDropped, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::RepliesLate, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::WriteStalls, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::ChecksumDamaged, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::WrongReplyKind, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::BoardRemoved, "Failed to Read ADC Data!"},
        {O::AdcCapture, F::BoardGone, "Failed to Enter Factory Mode!"},
        // A differ recording: no base, no recording; the status bar says why. A chip that refuses
        // keeps failing to start its frames: "Comm Error!" after the third try.
        {O::DifferRecording, F::TransferRefused, "Comm Error!"},
        {O::DifferRecording, F::RepliesDropped, "Wait Response Timeout!"},
        {O::DifferRecording, F::RepliesLate, "Wait Response Timeout!"},
        {O::DifferRecording, F::WriteStalls, "Write USB Error!"},
        {O::DifferRecording, F::ChecksumDamaged, "Comm Error!"},
        {O::DifferRecording, F::WrongReplyKind, "Comm Error!"},
        {O::DifferRecording, F::BoardRemoved, "Write USB Error!"},
        {O::DifferRecording, F::BoardGone, "No Device!"},
    };
}

}  // namespace
}  // namespace rawtest
