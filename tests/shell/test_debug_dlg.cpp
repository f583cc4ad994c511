/*
 * Tests the debug log from the text rules up to the window with its polling worker. AppendDebugLog
 * is checked on its own first. Then a CDebugDlg runs against LogChip, a protocol object put into
 * the global table, whose queued chunks the worker picks up. Last, the window runs on the
 * simulated board with different protocols. The worker runs on its own thread, so the tests wait
 * for a text or for a number of passes instead of sleeping.
 */
#include "SettingsTestSupport.h"
#include "ShellTestSupport.h"

#include "shell/CommTable.h"
#include "shell/PageMessages.h"
#include "shell/debug/CDebugDlg.h"
#include "shell/debug/DebugLogText.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace shelltest {
namespace {

// ---- The text ------------------------------------------------------------------------------------

TEST(DebugLogText, AppendsTurnsLineEndsIntoCrLfAndCutsTheFrontNearTheLimit) {
    // The limit is 5120 characters, counted as the old text plus the new bytes. 5090 + 30 = 5120
    // cuts nothing. 5100 + 30 = 5130 is over, and then as many characters go as bytes arrive, 30
    // and not just the 10 in excess.
    const QString full(5100, QLatin1Char('x'));
    const struct {
        const char* name;
        QString before;
        std::string bytes;
        // CR and LF each become a full CR LF, so "\r\n" gives two line ends. The cut ignores this
        // growth: 5120 characters and "\n\n" lose 2 at the front and gain 4 at the end, which
        // leaves 5122.
        QString after;
    } rows[] = {
        {"plain bytes", "log:", "AB", "log:AB"},
        {"CR LF gives a line, an empty line", "", "AB\r\nC", "AB\r\n\r\nC"},
        {"lone CR", "", "A\rB", "A\r\nB"},
        {"lone LF", "", "A\nB", "A\r\nB"},
        {"bytes above 0x7F as Latin-1", "", "\xB5", QString(QChar(0xB5))},
        {"nothing new", "abc", "", "abc"},
        {"5100 shown, 30 new: the first 30 go", full.left(30) + QString(5070, QLatin1Char('y')),
         std::string(30, 'z'), QString(5070, QLatin1Char('y')) + QString(30, QLatin1Char('z'))},
        {"exactly the limit: nothing cut", QString(5090, QLatin1Char('y')), std::string(30, 'z'),
         QString(5090, QLatin1Char('y')) + QString(30, QLatin1Char('z'))},
        {"cut by the bytes, not by what they become", QString(5119, QLatin1Char('y')) + QLatin1Char('q'),
         "\n\n", QString(5117, QLatin1Char('y')) + QLatin1Char('q') + QStringLiteral("\r\n\r\n")},
        {"more new bytes than text: all the text goes", QStringLiteral("old"), std::string(5200, 'z'),
         QString(5200, QLatin1Char('z'))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, because AppendDebugLog changes the text in place.
        QString text = row.before;
        AppendDebugLog(text,
                       std::span(reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size()));
        EXPECT_EQ(text, row.after);
    }
}

// ---- The window and its worker --------------------------------------------------------------------

// A protocol object whose chip log is whatever the test queues; it counts the reads.
class LogChip : public CComm {
public:
    // An empty queue returns 0 and leaves buffer and length untouched. Otherwise one chunk is
    // handed over per call, and it must fit the caller's buffer, whose size is not passed in.
    CommStatus ReadDebugLog(std::uint8_t* buffer, std::uint32_t* length) override {
        std::lock_guard lock(mutex_);
        // Counted before the queue is looked at, so polls of an empty log count too. The tests
        // rely on this to tell a paused worker from one that finds nothing.
        ++reads_;
        if (pending_.empty()) {
            return 0;
        }
        const std::string chunk = pending_.front();
        pending_.pop_front();
        std::memcpy(buffer, chunk.data(), chunk.size());
        *length = static_cast<std::uint32_t>(chunk.size());
        return 1;
    }
    void queue(std::string chunk) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(chunk));
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    // The worker reads while the test queues and counts, so each access takes this lock. It is
    // mutable so that the const getters can lock as well.
    mutable std::mutex mutex_;
    std::deque<std::string> pending_;
    int reads_ = 0;
};

class DebugDlgTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        auto chip = std::make_unique<LogChip>();
        // The table takes ownership just below. This plain pointer stays usable only as long as
        // the chip remains in its slot. The chip is in place before the dialog is created, so the
        // dialog never polls another one.
        chip_ = chip.get();
        g_pComm[g_LinkConf.nProtocol] = std::move(chip);
        dialog_ = std::make_unique<CDebugDlg>();
        dialog_->CreateModeless(136, nullptr);
        dialog_->show();
    }
    // The dialog goes first and the base class last, so the chip and the shared state outlive the
    // window that uses them.
    void TearDown() override {
        dialog_->DestroyWindow();
        dialog_.reset();
        ShellTest::TearDown();
    }
    // Waits until the worker has made n more passes.
    bool passes(unsigned n) {
        // The target counts from the present value, and >= allows for passes made between two
        // checks. The result is false if waitUntil gives up.
        const unsigned target = dialog_->Passes() + n;
        return waitUntil([&] { return dialog_->Passes() >= target; });
    }

    LogChip* chip_ = nullptr;
    std::unique_ptr<CDebugDlg> dialog_;
};

TEST_F(DebugDlgTest, TheChipsLogAppearsAndClosingClearsAndPausesUntilShownAgain) {
    chip_->queue("AB\r\nC");
    ASSERT_TRUE(waitUntil([&] { return dialog_->LogText() == QStringLiteral("AB\r\n\r\nC"); }));
    EXPECT_EQ(dialog_->LogEdit()->toPlainText(), QStringLiteral("AB\n\nC")) << "AB, an empty line, then C";

    dialog_->close();
    EXPECT_TRUE(dialog_->isHidden());
    EXPECT_TRUE(dialog_->IsPaused());
    EXPECT_TRUE(dialog_->LogText().isEmpty());
    EXPECT_TRUE(dialog_->LogEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(dialog_->IsWorkerRunning()) << "closed is hidden, not ended";

    ASSERT_TRUE(passes(1));  // a read in flight at the close has ended
    const int readsWhilePaused = chip_->reads();
    chip_->queue("D");
    // Passes go on while paused, which shows that the worker is alive. The unchanged read count
    // and the "D" still in the queue show that it skips the chip.
    ASSERT_TRUE(passes(3));
    EXPECT_EQ(chip_->reads(), readsWhilePaused) << "the worker goes round without reading";
    EXPECT_EQ(chip_->pending(), 1u);

    dialog_->ResumeLogging();
    dialog_->show();
    // Just "D", without the earlier lines: closing had cleared the text, and what was queued
    // during the pause is not lost.
    ASSERT_TRUE(waitUntil([&] { return dialog_->LogText() == QStringLiteral("D"); }));
}

TEST_F(DebugDlgTest, DeactivationEndsTheWorkerBeforeItReturns) {
    ASSERT_TRUE(passes(2));
    EXPECT_GT(chip_->reads(), 0) << "polling an empty log goes on";
    SendPageMessage(dialog_.get(), WM_PAGE_DEACTIVATE);
    // Checked without handling events or waiting, so the worker must have ended within the message
    // call itself. The counts taken next are therefore final.
    EXPECT_FALSE(dialog_->IsWorkerRunning());
    const int reads = chip_->reads();
    const unsigned passesAtStop = dialog_->Passes();
    chip_->queue("late");
    QCoreApplication::processEvents();
    EXPECT_EQ(chip_->reads(), reads);
    EXPECT_EQ(dialog_->Passes(), passesAtStop);
    EXPECT_TRUE(dialog_->LogText().isEmpty());
}

// ---- On the simulated board --------------------------------------------------------------------

class DebugDlgBoardTest : public ShellTest {};

TEST_F(DebugDlgBoardTest, PlainRegisterMapChipsShowTheirLogAndFramedChipsShowNothing) {
    const struct {
        const char* name;
        std::uint8_t protocol;
        bool logs;
    } rows[] = {
        {"IIC Standard", 1, true},
        {"IIC Standard_B", 5, true},
        {"KZT_26Bytes", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_LinkConf.nProtocol = row.protocol;
        clock_.advanceMs(60000);  // the chip writes a log line at most so often
        openBoard();
        CDebugDlg dialog;
        dialog.CreateModeless(136, nullptr);
        dialog.show();
        if (row.logs) {
            ASSERT_TRUE(waitUntil([&] { return !dialog.LogText().isEmpty(); }));
            // The whole text must consist of complete scan lines such as "scan 12: 1 finger(s)".
            // Each is followed by two line ends, because the chip's CR and LF are converted one by
            // one.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^(scan \\d+: \\d+ finger\\(s\\)\r\n\r\n)+$"))
                            .match(dialog.LogText())
                            .hasMatch())
                << dialog.LogText().toStdString() << " (the chip ends its lines with CR LF)";
        } else {
            // An empty log proves nothing until the worker has had time to read. Three more
            // passes, and then the pending events, give any text the chance to appear.
            const unsigned target = dialog.Passes() + 3;
            ASSERT_TRUE(waitUntil([&] { return dialog.Passes() >= target; }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.LogText().isEmpty()) << "the polling goes on and finds nothing";
        }
        // The window goes before the device it polls is closed. Closing the device and zeroing the
        // handle let the next row open the board afresh with its own protocol.
        dialog.DestroyWindow();
        KV_CloseDevice();
        CurrentComm()->m_hDevice = 0;
        SyncCommParams();
    }
}

}  // namespace
}  // namespace shelltest
