// The wake-up test through the register page on the simulated board: its button, its thread, its
// result file in the current folder, and the verdicts of sleeping, sleepless and missing chips.

#include "RegEditTestSupport.h"

#include "platform/Clock.h"
#include "shell/DesktopOpen.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "tools/regedit/RegEditTexts.h"

#include <gtest/gtest.h>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace regedittest {
namespace {

using namespace regedit;
using Command = sim::PinChange::Command;

const ShownBox kFinished{"Test Finish!", "test", QMessageBox::NoIcon};

// Gives each test a fresh temporary folder as the current one, because the page writes its result
// file there, and drives the page through its count field and button handler while the run goes on
// in its own thread.
class WakeUpPageTest : public RegEditPageTest {
protected:
    void SetUp() override {
        RegEditPageTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // Noted before the change below: the current folder belongs to the whole process and would
        // otherwise carry over into later tests.
        previousFolder_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
        resultPath_ = QDir(folder_.path()).filePath(QStringLiteral("WakeUpTestResult.txt"));
    }
    void TearDown() override {
        RegEditPageTest::TearDown();
        QDir::setCurrent(previousFolder_);
    }

    // The handler is a toggle: while a run is going, the same call asks it to stop, so this starts
    // a run only when none is in progress.
    void start(const QString& count) {
        setText(IDC_WAKE_COUNT, count);
        page_->OnWakeUpTest();
    }
    // Until the test's thread has ended and what it handed the page has been shown.
    bool finished() {
        // The second wait is needed because the thread can be over before the page has handled its
        // last message.
        return shelltest::waitUntil([&] { return !page_->IsWakeTestRunning(); }) &&
               shelltest::waitUntil([&] { return caption() == QLatin1String("Wake up test"); });
    }
    QString caption() const { return page_->Item<QPushButton>(IDC_WAKE_TEST)->text(); }
    QByteArray result() const {
        // A text for the file that cannot be opened keeps that case apart from the empty result
        // that a count of 0 leaves.
        QFile file(resultPath_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }
    static std::shared_ptr<sim::AdaptiveChip> chip() {
        return std::dynamic_pointer_cast<sim::AdaptiveChip>(board()->i2cDevice(0x70));
    }
    // Runs the virtual clock on in small steps, handling the GUI's events, until pred holds.
    bool stepUntil(const std::function<bool()>& pred) {
        // At most 100000 steps of 1 ms: a condition that does not come true gives false after 100
        // virtual seconds instead of hanging the test.
        for (int i = 0; i < 100000; ++i) {
            if (pred()) {
                return true;
            }
            clock_.advanceMs(1);
            QCoreApplication::processEvents();
        }
        return pred();
    }

    QTemporaryDir folder_;
    QString previousFolder_;
    QString resultPath_;
};

TEST_F(WakeUpPageTest, CountsOfZeroOrLessGiveAnEmptyFileAndAnEmptyCountTouchesNothing) {
    makePage();
    // An empty count differs from 0: the counts 0 and -2 finish after no cycles but still make the
    // file and show the box, while an empty field does neither.
    const struct {
        const char* count;
        bool runs;
        QString countAfter;
    } rows[] = {
        {"0", true, "0"},
        {"-2", true, "-2"},
        {"", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        // Without this the row with the empty count would find the file made by the -2 row.
        QFile::remove(resultPath_);
        boxes_.clear();
        start(QString::fromLatin1(row.count));
        EXPECT_EQ(caption(), QStringLiteral("Stop Test"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(text(IDC_WAKE_COUNT), row.countAfter);
        if (row.runs) {
            EXPECT_EQ(result(), QByteArray());
            EXPECT_EQ(boxes_, std::vector<ShownBox>{kFinished});
            EXPECT_EQ(text(IDC_WAKE_PATH), resultPath_);
        } else {
            EXPECT_FALSE(QFile::exists(resultPath_));
            EXPECT_TRUE(boxes_.empty());
            // The -2 row left its path in this field of the same page, so the new start has to
            // have cleared it.
            EXPECT_TRUE(text(IDC_WAKE_PATH).isEmpty());
        }
    }
}

TEST_F(WakeUpPageTest, SleepingSleeplessAndMissingChipsGiveTheirLines) {
    // A pass means that the chip fell silent: code 4 is the answer to the read after the sleep
    // write. A chip still answering there gives code 0 and NG; a missing one fails the first read
    // already, hence data 0x0.
    const struct {
        const char* name;
        bool board;
        bool ignoresSleep;
        const char* line;
    } rows[] = {
        {"no device", false, false, "Data:0x0 Return code:0  NG.\r\n"},
        {"a chip that ignores sleep", true, true, "Data:0x5a Return code:0  NG.\r\n"},
        {"a chip that sleeps", true, false, "Data:0x5a Return code:4  Pass.\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing in this loop closes the board again, so the row without one has to come first.
        if (row.board) {
            openBoard();
            chip()->setIgnoresSleep(row.ignoresSleep);
            chip()->framed(sim::FramedVariant::Corvana)->setWorkRegister(0x88, 0x5A);
        }
        makePage();
        boxes_.clear();
        // The box that says the test finished stands over its end: the count done, the result file,
        // the button back.
        std::vector<QString> behind;
        // While it is set this handler has to fill boxes_ itself. It refers to locals of this
        // round, so the previous one is put back before they go.
        const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
            boxes_.push_back({r.text.toStdString(), r.caption.toStdString(), r.icon});
            behind.push_back(text(IDC_WAKE_COUNT) + " " + text(IDC_WAKE_PATH) + " " + caption());
            return QMessageBox::Ok;
        });
        start(QStringLiteral("3"));
        ASSERT_TRUE(finished());
        SetMessageBoxHandler(previous);
        QByteArray expected;
        // The same tail three times: if the wake pulse did not bring the sleeping chip back, cycle
        // 2 would show data 0x0.
        for (int i = 1; i <= 3; ++i) {
            expected += "Test Number:" + QByteArray::number(i) + " Addr:0x88 " + row.line;
        }
        EXPECT_EQ(result(), expected);
        EXPECT_EQ(boxes_, std::vector<ShownBox>{kFinished});
        EXPECT_EQ(behind, std::vector<QString>{"3 " + resultPath_ + " Wake up test"});
        EXPECT_EQ(text(IDC_WAKE_COUNT), QStringLiteral("3"));
        EXPECT_EQ(text(IDC_WAKE_PATH), resultPath_);
        page_->DestroyWindow();
        page_.reset();
    }
}

TEST_F(WakeUpPageTest, EachCycleTakesAtLeast360MillisecondsAndEndsWithTheWakePulse) {
    openBoard();
    makePage();
    board()->clearPinLog();
    const std::int64_t started = clock_.nowMs();
    start(QStringLiteral("4"));
    ASSERT_TRUE(finished());
    EXPECT_GE(clock_.nowMs() - started, 4 * 360);
    std::vector<std::int64_t> pulses;
    std::vector<sim::PinChange> log = board()->pinLog();
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        // A pulse is the first pin going low and, in the very next log entry, high again; the loop
        // stops one entry early so that i + 1 exists.
        if (log[i].command == Command::Pins && log[i].pins == std::array<std::uint8_t, 3>{0, 1, 1}) {
            EXPECT_EQ(log[i + 1].pins, (std::array<std::uint8_t, 3>{1, 1, 1})) << "released at once";
            pulses.push_back(log[i].atMs);
        }
    }
    ASSERT_EQ(pulses.size(), 4u);
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        EXPECT_GE(pulses[i] - pulses[i - 1], 360) << i;
    }
    EXPECT_TRUE(result().endsWith("Test Number:4 Addr:0x88 Data:0x0 Return code:4  Pass.\r\n"));
}

TEST_F(WakeUpPageTest, StoppingEndsTheRunAfterTheCycleInProgressAndANewRunWaitsForIt) {
    openBoard();
    makePage();
    // Holds the run inside a cycle until stepUntil moves the time, so the stop below lands in
    // cycle 2 and not after the end.
    clock_.setAutoAdvance(false);
    start(QStringLiteral("50"));
    // Cycle 2 has begun: its progress is shown.
    ASSERT_TRUE(stepUntil([&] { return text(IDC_WAKE_COUNT) == QLatin1String("1/50"); }));
    page_->OnWakeUpTest();
    EXPECT_EQ(caption(), QStringLiteral("Wake up test")) << "the button reads so at once";
    EXPECT_TRUE(page_->IsWakeTestRunning()) << "the cycle in progress goes on";

    // Cleared so that the comparison sees just the line from this third press, which is refused
    // because the stopped run is still ending.
    page_->ClearStatuses();
    page_->OnWakeUpTest();
    EXPECT_EQ(page_->Statuses(), (std::vector<StatusLine>{{1, kWakeTestStillEnding}}));
    EXPECT_EQ(caption(), QStringLiteral("Wake up test")) << "no second run";

    ASSERT_TRUE(stepUntil([&] { return !page_->IsWakeTestRunning(); }));
    clock_.setAutoAdvance(true);
    ASSERT_TRUE(finished());
    // Cycle 1 was done and cycle 2 in progress at the stop, so both have lines and 3 to 50 have
    // none.
    EXPECT_EQ(result(), QByteArray("Test Number:1 Addr:0x88 Data:0x0 Return code:4  Pass.\r\n"
                                   "Test Number:2 Addr:0x88 Data:0x0 Return code:4  Pass.\r\n"));
    EXPECT_EQ(boxes_, std::vector<ShownBox>{kFinished});
    EXPECT_EQ(text(IDC_WAKE_COUNT), QStringLiteral("50"));

    // Once it has ended a new run starts.
    start(QStringLiteral("1"));
    EXPECT_EQ(caption(), QStringLiteral("Stop Test"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(result(), QByteArray("Test Number:1 Addr:0x88 Data:0x0 Return code:4  Pass.\r\n"));
}

TEST_F(WakeUpPageTest, DestroyingThePageInTheMiddleOfACycleEndsAndJoinsTheThread) {
    openBoard();
    makePage();
    clock_.setAutoAdvance(false);
    start(QStringLiteral("50"));
    ASSERT_TRUE(stepUntil([&] { return text(IDC_WAKE_COUNT) == QLatin1String("1/50"); }));
    // Nobody moves the clock during this call, so the join can succeed only if the thread's wait
    // is cut short.
    page_->DestroyWindow();
    EXPECT_FALSE(page_->IsWakeTestRunning()) << "ended and joined before DestroyWindow returned";
    page_.reset();
    clock_.setAutoAdvance(true);
    EXPECT_TRUE(boxes_.empty()) << "no box outlives the run";
    EXPECT_EQ(result(), QByteArray("Test Number:1 Addr:0x88 Data:0x0 Return code:4  Pass.\r\n"))
        << "the finished cycle is kept, the abandoned one dropped";
}

TEST_F(WakeUpPageTest, AResultFileThatCannotBeCreatedIsSaidAndNothingElseHappens) {
    openBoard();
    makePage();
    // A pipe without a reader would block a plain open for writing, so a run that did not look at
    // the kind of file first would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(resultPath_).constData(), 0600), 0);
    start(QStringLiteral("2"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(
        boxes_,
        (std::vector<ShownBox>{{"Open file WakeUpTestResult.txt failure!", "test", QMessageBox::NoIcon}}));
    EXPECT_TRUE(text(IDC_WAKE_PATH).isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(resultPath_).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left alone";
}

TEST_F(WakeUpPageTest, OpenResultOpensTheLastFinishedRunsFile) {
    makePage();
    // Qt keeps a pointer to this object as the handler for file links, so it is unregistered below
    // while the object still exists.
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    page_->OnOpenWakeResult();
    EXPECT_EQ(boxes_, (std::vector<ShownBox>{{"Test not finish, can't open result file!",
                                              QCoreApplication::applicationName().toStdString(),
                                              QMessageBox::NoIcon}}));
    EXPECT_TRUE(recorder.urls.isEmpty());

    start(QStringLiteral("1"));
    ASSERT_TRUE(finished());
    page_->OnOpenWakeResult();
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(resultPath_)});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // Gone since, or no program of the desktop takes it: said in a box.
    boxes_.clear();
    const DesktopOpener previous = SetDesktopOpener([](const QUrl&) { return false; });
    // With the file present the refusing opener gives the first message; once the file is removed
    // the second call gives the other one.
    page_->OnOpenWakeResult();
    ASSERT_TRUE(QFile::remove(resultPath_));
    page_->OnOpenWakeResult();
    SetDesktopOpener(previous);
    const std::string named =
        "The wake-up test result file " + resultPath_.toStdString() + " could not be opened: ";
    EXPECT_EQ(boxes_,
              (std::vector<ShownBox>{
                  {named + "the desktop has no program that opened it.", "Tactilab", QMessageBox::Warning},
                  {named + "there is no such file.", "Tactilab", QMessageBox::Warning}}));
}

}  // namespace
}  // namespace regedittest
