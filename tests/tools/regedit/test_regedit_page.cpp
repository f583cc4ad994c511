// The register page on the simulated board: the command line's grammar through the command box,
// single registers, the debug, SFR and double-byte handlers, keys, layout, the hidden groups, and
// what happens while a flow holds the link.

#include "RegEditTestSupport.h"

#include "core/CommStatusText.h"
#include "core/LinkGate.h"
#include "shell/CommTable.h"
#include "shell/PageMessages.h"
#include "sim/FaultPlan.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "tools/regedit/ChipLease.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <future>
#include <thread>

namespace regedittest {
namespace {

using namespace regedit;
using Bytes = std::vector<std::uint8_t>;

// The command line, the debug buttons and the activation report this wording; the register, SFR
// and double-byte handlers say "Communication OK." instead.
const StatusLine kCommOk{0, "Comm OK."};

// The cast gives null when something else sits at 0x70, and the callers dereference the result
// unchecked. So it is used after openBoard and not after registerFileChip, which detaches the
// board's own chips.
std::shared_ptr<sim::AdaptiveChip> adaptiveChip() {
    return std::dynamic_pointer_cast<sim::AdaptiveChip>(sim::world().board(0)->i2cDevice(0x70));
}

// Another thread that holds the link, as a tools flow does, until the test lets it go.
class FlowHoldingTheLink {
public:
    FlowHoldingTheLink()
        : thread_([this] {
              LinkHold hold = TheLinkGate().Hold(std::chrono::seconds(1));
              held_.set_value(static_cast<bool>(hold));
              release_.get_future().wait();
          }) {
        // Waits until the thread has tried to take the link, so the code after the constructor
        // runs against a link that is already held. The check is an EXPECT because ASSERT returns
        // from its function, which a constructor does not allow.
        EXPECT_TRUE(held_.get_future().get());
    }
    ~FlowHoldingTheLink() {
        // Release comes before join: the thread waits for it with the link in hand, and the join
        // would otherwise not end.
        release_.set_value();
        thread_.join();
    }

private:
    // Both promises are declared before the thread, so they are built before it starts and
    // destroyed after it is gone.
    std::promise<bool> held_;
    std::promise<void> release_;
    std::thread thread_;
};

// ---- The command line ----------------------------------------------------------------------------

TEST_F(RegEditPageTest, TheCommandLineGrammarRunsThroughTheCommandBox) {
    openBoard();
    auto chip = registerFileChip();
    // Each register holds 255 minus its address, so bytes read from a wrong place show up. Three
    // registers from 0x5A on get fixed values, which "R: 3" has to return as "01 ab 10" after "W:
    // 5a" has written 5A to the chip.
    std::array<std::uint8_t, sim::RegisterFileChip::kRegisters> registers{};
    for (std::size_t i = 0; i < registers.size(); ++i) {
        registers[i] = static_cast<std::uint8_t>(255 - i);
    }
    registers[0x5A] = 0x01;
    registers[0x5B] = 0xAB;
    registers[0x5C] = 0x10;
    chip->setRegisters(registers);
    makePage();
    // The output line of what the chip sent back in its last transfer.
    const auto chipsLine = [&] {
        QString line = QString::fromStdString(FormatReadBytes(chip->transfers().back().returned));
        // The box gives its text back with plain line feeds, so the CR LF of the formatter is
        // reduced before the comparison.
        return line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };

    struct Sent {
        Bytes written;
        std::size_t read;
        bool operator==(const Sent&) const = default;
    };
    // The rows are one session and depend on their order. The command box keeps its text from row
    // to row, so "W: 7" is parsed alone although the refused "W: 123" still stands above it. The
    // cleared row types fewer characters than were seen and is skipped, yet its text is the
    // reference for the "W: 5b" that follows.
    const struct {
        const char* name;
        QString typed;
        bool clearFirst;
        std::vector<Sent> sent;
        QString outputAdded;  // "chip": the line of the bytes the chip sent
        std::optional<StatusLine> status;
        bool invalid;
    } rows[] = {
        {"W: 5a sends 5A and adds no output", "W: 5a", false, {{{0x5A}, 0}}, "", kCommOk, false},
        {"R: 3 adds one line of three values", "R: 3", false, {{{}, 3}}, "01 ab 10 \n", kCommOk, false},
        {"W: 123 is invalid and sends nothing", "W: 123", false, {}, "", std::nullopt, true},
        {"the next Enter parses only the new text", "W: 7", false, {{{0x07}, 0}}, "", kCommOk, false},
        {"R: 2 W 01 writes 02 01", "R: 2 W 01", false, {{{0x02, 0x01}, 0}}, "", kCommOk, false},
        {"01 02 reads 0x102 bytes", "01 02", false, {{{}, 0x102}}, "chip", kCommOk, false},
        {"Enter with nothing new sends nothing", "", false, {}, "", std::nullopt, false},
        {"after clearing the box a shorter command is skipped", "W: 5a", true, {}, "", std::nullopt, false},
        {"the shorter text became the reference", "W: 5b", false, {{{0x5B}, 0}}, "", kCommOk, false},
        {"301 write bytes are refused",
         "W" + QStringLiteral(" 01").repeated(301),
         false,
         {},
         "",
         std::nullopt,
         true},
        {"a read of 301 bytes is refused", "R: 12D", false, {}, "", std::nullopt, true},
        {"a token that is no hex is refused", "W: zz", false, {}, "", std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        chip->clearRecords();
        page_->ClearStatuses();
        boxes_.clear();
        const QString outputBefore = outputText();
        if (row.clearFirst) {
            page_->Item<QPlainTextEdit>(IDC_COMMAND)->clear();
        }
        typeCommand(row.typed);

        std::vector<Sent> sent;
        for (const auto& t : chip->transfers()) {
            sent.push_back({t.written, t.readLength});
        }
        EXPECT_EQ(sent, row.sent);
        // chipsLine() is called only in the row that asks for it. It takes the last transfer of
        // the chip, and the rows that send nothing have none.
        EXPECT_EQ(outputText(),
                  outputBefore + (row.outputAdded == QLatin1String("chip") ? chipsLine() : row.outputAdded));
        // A row without a status expects no status line at all, so a refused command is reported
        // by its message box alone.
        if (row.status) {
            EXPECT_EQ(page_->Statuses(), std::vector<StatusLine>{*row.status});
        } else {
            EXPECT_TRUE(page_->Statuses().empty());
        }
        if (row.invalid) {
            EXPECT_EQ(
                boxes_,
                (std::vector<ShownBox>{{"The command input is invalid!", "RegDlg", QMessageBox::Warning}}));
        } else {
            EXPECT_TRUE(boxes_.empty());
        }
    }
}

// The row without a device has to come first, because a board opened by a later row stays open
// until TearDown.
TEST_F(RegEditPageTest, TheCommandLineAnswersTheUsbPanelInterfaceAndNoDeviceWithTheirStatus) {
    const struct {
        const char* name;
        bool board;
        std::uint8_t iface;
        StatusLine status;
    } rows[] = {
        {"no device", false, 0, {1, "No Device!"}},
        {"the USB panel interface", true, 2, {1, "Comm Error!"}},
        {"SPI reaches the chip", true, 1, kCommOk},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.board) {
            openBoard();
        }
        CurrentComm()->m_nInterface = row.iface;
        makePage();
        typeCommand(QStringLiteral("R: 1"));
        EXPECT_EQ(page_->LastStatus(), row.status);
        // Output appears only when the transfer succeeded; a failed read must leave no line
        // behind, not even an empty one.
        EXPECT_EQ(outputText().isEmpty(), row.status.level != 0);
        // A new page for each row starts with an empty output box, which the check above relies
        // on.
        page_->DestroyWindow();
        page_.reset();
    }
}

// ---- Registers -----------------------------------------------------------------------------------

TEST_F(RegEditPageTest, SingleRegistersAreReadAndWrittenInWorkMode) {
    openBoard();
    auto corvana = adaptiveChip()->framed(sim::FramedVariant::Corvana);
    corvana->setWorkRegister(0x00, 0x42);
    corvana->setWorkRegister(0x88, 0xC5);
    makePage();
    const struct {
        const char* name;
        QString address;
        QString value;
        bool write;
        QString valueAfter;
        std::optional<StatusLine> status;
        std::uint8_t reg;
        std::uint8_t chipValue;
    } rows[] = {
        {"read 88", "88", "", false, "c5", StatusLine{0, "Communication OK."}, 0x88, 0xC5},
        {"read with a prefix", "0x88", "", false, "c5", StatusLine{0, "Communication OK."}, 0x88, 0xC5},
        {"text that is no hex reads register 0", "zz", "", false, "42", StatusLine{0, "Communication OK."}, 0,
         0x42},
        {"only the low byte", "188", "", false, "c5", StatusLine{0, "Communication OK."}, 0x88, 0xC5},
        {"an empty address does nothing", "", "", false, "c5", std::nullopt, 0x88, 0xC5},
        {"write a0 := 5", "a0", "5", true, "5", StatusLine{0, "Communication OK."}, 0xA0, 0x05},
        {"write the low bytes", "1a1", "1ff", true, "1ff", StatusLine{0, "Communication OK."}, 0xA1, 0xFF},
        {"an empty value does nothing", "a2", "", true, "", std::nullopt, 0xA2, 0x00},
    };
    // The value box is not reset between the rows, so the row with the empty address still finds
    // the "c5" of the read before it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        page_->ClearStatuses();
        setText(IDC_REG_ADDR, row.address);
        if (row.write) {
            setText(IDC_REG_DATA, row.value);
            page_->Item<QPushButton>(IDC_REG_WRITE)->click();
        } else {
            page_->Item<QPushButton>(IDC_REG_READ)->click();
        }
        EXPECT_EQ(text(IDC_REG_DATA), row.valueAfter);
        if (row.status) {
            EXPECT_EQ(page_->Statuses(), std::vector<StatusLine>{*row.status});
        } else {
            EXPECT_TRUE(page_->Statuses().empty());
        }
        // The chip is checked after reads too, which must leave its register as it was. For the
        // empty value it shows that A2 was not written with 0.
        EXPECT_EQ(corvana->workRegister(row.reg), row.chipValue);
    }
}

TEST_F(RegEditPageTest, AFailedReadKeepsTheValueBoxAndSaysCommunicationError) {
    makePage();  // no board open
    setText(IDC_REG_ADDR, QStringLiteral("88"));
    setText(IDC_REG_DATA, QStringLiteral("17"));
    page_->OnRegRead();
    // The old value stays in the box, so a failed read can be told from a good one only by the
    // status line.
    EXPECT_EQ(text(IDC_REG_DATA), QStringLiteral("17"));
    EXPECT_EQ(page_->LastStatus(), (StatusLine{1, "Communication Error!"}));
    page_->OnRegWrite();
    EXPECT_EQ(page_->LastStatus(), (StatusLine{1, "Communication Error!"}));
}

TEST_F(RegEditPageTest, ActivationPutsTheChipInWorkModeAndShowsTheResult) {
    makePage();
    SendPageMessage(page_.get(), WM_PAGE_ACTIVATE);
    EXPECT_EQ(page_->LastStatus(), (StatusLine{1, "No Device!"}));

    openBoard();
    auto corvana = adaptiveChip()->framed(sim::FramedVariant::Corvana);
    // The chip is first taken out of work mode; otherwise the check of the mode below would hold
    // even if the activation did nothing.
    corvana->setMode(sim::FramedChip::Mode::Factory);
    SendPageMessage(page_.get(), WM_PAGE_ACTIVATE);
    EXPECT_EQ(page_->LastStatus(), kCommOk);
    EXPECT_EQ(corvana->mode(), sim::FramedChip::Mode::Work);
}

// ---- Debug, SFR and double bytes -----------------------------------------------------------------

TEST_F(RegEditPageTest, TheKr3301ButtonsSendTheirFramesThroughTheI2cTransferOnAnyInterface) {
    openBoard();
    auto chip = registerFileChip();
    CurrentComm()->m_nInterface = 1;  // an SPI object: the frames still go as I2C transfers
    makePage();
    const struct {
        int id;
        Bytes frame;
    } rows[] = {
        {IDC_DEBUG_MCU_RESET, {0x0A, 0xF5}},
        {IDC_DEBUG_SYSTEM_RESET, {0x0B, 0xF4}},
        {IDC_DEBUG_EXTERNAL, {0x0C, 0xF3}},
        {IDC_DEBUG_ENTER, {0x3C, 0xC3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        chip->clearRecords();
        page_->ClearStatuses();
        EXPECT_TRUE(page_->GetDlgItem(row.id)->isHidden());
        // click() works on a hidden button as long as it is enabled, so the buttons can be tested
        // although the operator does not see them.
        page_->Item<QPushButton>(row.id)->click();
        ASSERT_EQ(chip->transfers().size(), 1u);
        EXPECT_EQ(chip->transfers()[0].bus, sim::RegisterFileChip::Bus::I2c);
        EXPECT_EQ(chip->transfers()[0].written, row.frame);
        EXPECT_EQ(page_->Statuses(), std::vector<StatusLine>{kCommOk});
    }
    const auto entries = board()->debugEntries();
    // Of the four buttons only the last one makes the board enter debug mode, so the whole table
    // leaves a single entry.
    ASSERT_EQ(entries.size(), 1u) << "the board's debug-mode entry follows the pattern";
    EXPECT_EQ(entries[0].pattern, (Bytes{0x3C, 0xC3}));
    EXPECT_EQ((Bytes{entries[0].b, entries[0].c, entries[0].d}), (Bytes{18, 2, 2}));

    KV_CloseDevice();
    // The page now has to answer from the missing handle. TearDown tests the same field and so
    // does not close the device a second time.
    CurrentComm()->m_hDevice = 0;
    page_->OnDebugSystemReset();
    EXPECT_EQ(page_->LastStatus(), (StatusLine{1, "No Device!"}));
}

TEST_F(RegEditPageTest, SfrAndDoubleByteHandlersReachADebugModeChip) {
    openBoard();
    sim::ChipRom& rom = adaptiveChip()->framed(sim::FramedVariant::Corvana)->rom();
    // The registers and words below are reached through the chip's debug monitor, so the chip has
    // to be in that mode before a handler runs.
    rom.enter(sim::ChipRom::Owner::DebugMonitor);
    rom.setSfr(0xF6, 0x31);
    rom.setXramWord(0x100, 0xBEEF);
    makePage();
    const StatusLine ok{0, "Communication OK."};
    const struct {
        const char* name;
        // The handlers are called directly because the buttons of these two groups are built
        // disabled, and click() does nothing on a disabled button.
        void (CRegEditDlg::*handler)();
        int addressBox;
        QString address;
        int valueBox;
        QString value;
        QString valueAfter;
        std::optional<StatusLine> status;
    } rows[] = {
        {"SFR read", &CRegEditDlg::OnSfrRead, IDC_SFR_ADDR, "f6", IDC_SFR_DATA, "", "31", ok},
        {"SFR write", &CRegEditDlg::OnSfrWrite, IDC_SFR_ADDR, "fd", IDC_SFR_DATA, "0d", "0d", ok},
        {"SFR read back", &CRegEditDlg::OnSfrRead, IDC_SFR_ADDR, "fd", IDC_SFR_DATA, "", "d", ok},
        {"SFR write with an empty value", &CRegEditDlg::OnSfrWrite, IDC_SFR_ADDR, "fd", IDC_SFR_DATA, "", "",
         std::nullopt},
        {"double-byte read", &CRegEditDlg::OnDoubleByteRead, IDC_WORD_ADDR, "100", IDC_WORD_DATA, "", "beef",
         ok},
        {"double-byte write", &CRegEditDlg::OnDoubleByteWrite, IDC_WORD_ADDR, "202", IDC_WORD_DATA, "1234",
         "1234", ok},
        {"double-byte read back", &CRegEditDlg::OnDoubleByteRead, IDC_WORD_ADDR, "202", IDC_WORD_DATA, "",
         "1234", ok},
        {"double-byte read with an empty address", &CRegEditDlg::OnDoubleByteRead, IDC_WORD_ADDR, "",
         IDC_WORD_DATA, "7", "7", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        page_->ClearStatuses();
        setText(row.addressBox, row.address);
        setText(row.valueBox, row.value);
        (page_.get()->*row.handler)();
        // A write leaves the typed text alone, while a read shows the number without leading
        // zeros: "0d" written to FD comes back as "d".
        EXPECT_EQ(text(row.valueBox), row.valueAfter);
        if (row.status) {
            EXPECT_EQ(page_->Statuses(), std::vector<StatusLine>{*row.status});
        } else {
            EXPECT_TRUE(page_->Statuses().empty());
        }
    }
    // The chip's own memory confirms the writes. FD still holds 0D, so the later write with an
    // empty value did not put a 0 there.
    EXPECT_EQ(rom.sfr(0xFD), 0x0D);
    EXPECT_EQ(rom.xramWord(0x202), 0x1234);
}

// ---- The link held by a flow ---------------------------------------------------------------------

TEST_F(RegEditPageTest, WhileAFlowHoldsTheLinkEveryChipAccessIsSkippedWithAStatus) {
    openBoard();
    auto chip = registerFileChip();
    makePage();
    setText(IDC_REG_ADDR, QStringLiteral("10"));
    setText(IDC_REG_DATA, QStringLiteral("5"));
    const StatusLine busy{1, kLinkBusyText};
    // Holds the link for all the rows and lets it go at the end of the test body, before TearDown
    // closes the page and the board.
    FlowHoldingTheLink flow;
    const struct {
        const char* name;
        std::function<void()> act;
    } rows[] = {
        {"register read", [&] { page_->OnRegRead(); }},
        {"register write", [&] { page_->OnRegWrite(); }},
        {"command line", [&] { typeCommand(QStringLiteral("W: 01 R: 1")); }},
        {"debug button", [&] { page_->OnDebugMcuReset(); }},
        {"activation", [&] { SendPageMessage(page_.get(), WM_PAGE_ACTIVATE); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        page_->ClearStatuses();
        row.act();
        // Exactly one line is expected: the skipped access must report the busy link and must not
        // add a communication error of its own.
        EXPECT_EQ(page_->Statuses(), std::vector<StatusLine>{busy});
    }
    EXPECT_TRUE(chip->transfers().empty()) << "nothing reached the chip";
    // The skipped read left the typed value in place.
    EXPECT_EQ(text(IDC_REG_DATA), QStringLiteral("5"));
}

// ---- A board that stopped answering ---------------------------------------------------------------

// The page's runs of more than one access (the debug entry's pattern and board entry, the supply
// pulse off, on, off) end at the first reply that never came: the GUI thread waits out one reply
// timeout, not one per access, and the status says how far the run got.
TEST_F(RegEditPageTest, ARunOfAccessesEndsAtTheFirstReplyThatNeverCame) {
    openBoard();
    auto chip = registerFileChip();
    makePage();
    // The commands whose replies are dropped: the debug entry begins with an I2C transfer, the
    // supply pulse with a power command. Silencing the first access shows whether the rest of the
    // run is still sent.
    constexpr std::uint8_t kI2cTransfer = 0x21;
    constexpr std::uint8_t kSetPower = 0x15;
    const std::string stopped = " stopped: " + CommStatusText(7) +
                                " The link stopped answering after 0 of %1 accesses went through; nothing "
                                "more was sent.";
    const auto stoppedText = [&](const char* what, int planned) {
        // The place marker takes the number of accesses planned: 2 for the debug entry, its
        // pattern and the board entry, and 3 for the supply's off, on and off. The count of those
        // that went through is a fixed 0, because the first one is the one that fails.
        return what + QString::fromStdString(stopped).arg(planned).toStdString();
    };
    const struct {
        const char* name;
        std::uint8_t silentCommand;
        std::function<void()> act;
        StatusLine status;
    } rows[] = {
        {"the debug entry's pattern gets no answer: no board entry follows",
         kI2cTransfer,
         [&] { page_->OnDebugEnter(); },
         {1, stoppedText("Enter debug mode", 2)}},
        {"the supply's first command gets no answer: no on, no off, no pulses",
         kSetPower,
         [&] {
             setText(IDC_HIGH_MIN, QStringLiteral("120"));
             setText(IDC_LOW_MIN, QStringLiteral("100"));
             page_->OnPwm();
         },
         {1, stoppedText("Pulse the panel supply", 3)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        board()->clearPinLog();
        board()->clearLog();
        page_->ClearStatuses();
        // The fault is in force only while the action runs; it is cleared before the checks so
        // that it does not reach the next row.
        board()->faults().add(sim::Fault::drop(row.silentCommand, -1));
        row.act();
        board()->faults().clear();
        EXPECT_EQ(page_->LastStatus(), row.status);
        EXPECT_TRUE(board()->debugEntries().empty());
        // The log may hold the first "off" or nothing at all, and both are accepted. A power "on"
        // or a pin command would mean that the run went on after the missing reply.
        for (const sim::PinChange& change : board()->pinLog()) {
            EXPECT_EQ(change.command, sim::PinChange::Command::Power) << "no pulse on the pins";
            EXPECT_FALSE(change.power) << "nothing after the silent command";
        }
        // The click must not have started the generator, even though the boxes held valid phases.
        EXPECT_EQ(page_->Item<QPushButton>(IDC_PWM)->text(), QStringLiteral("PWM Start"));
    }
}

// ---- Keys, layout and the template ---------------------------------------------------------------

// Notes the keys that reach the page itself, which a control passes on when it does not use them.
class KeysReachingThePage : public QObject {
public:
    std::vector<int> keys;

protected:
    // Qt offers a key that a control ignores to its parent, which is how it would get here.
    // Returning false only watches the event and lets it take its course.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        }
        return false;
    }
};

TEST_F(RegEditPageTest, EnterIsSwallowedOutsideTheCommandBoxAndEscapeEverywhere) {
    openBoard();
    auto chip = registerFileChip();
    makePage();
    KeysReachingThePage spy;
    page_->installEventFilter(&spy);
    auto* address = page_->Item<QLineEdit>(IDC_REG_ADDR);
    // A line edit emits this signal when it handles Enter itself, so a count of 0 shows that the
    // key was stopped before it reached the control.
    QSignalSpy returnPressed(address, &QLineEdit::returnPressed);
    auto* command = page_->Item<QPlainTextEdit>(IDC_COMMAND);

    pressKey(address, Qt::Key_Return);
    pressKey(address, Qt::Key_Enter);
    pressKey(address, Qt::Key_Escape);
    // Enter is tried on a button as well, to show that the rule is not one of the edit boxes
    // alone.
    pressKey(page_->GetDlgItem(IDC_REG_READ), Qt::Key_Return);
    pressKey(command, Qt::Key_Escape);
    EXPECT_EQ(returnPressed.count(), 0);
    EXPECT_TRUE(spy.keys.empty()) << "swallowed before the controls saw them";
    EXPECT_TRUE(command->toPlainText().isEmpty());

    // In the command box Enter inserts its new line, and its release runs the command.
    command->insertPlainText(QStringLiteral("W: 33"));
    pressKey(command, Qt::Key_Enter);
    // The press ends the line and the release runs it, so one key gives one new line and one
    // transfer. If both ran the command, there would be two transfers.
    EXPECT_EQ(command->toPlainText(), QStringLiteral("W: 33\n"));
    ASSERT_EQ(chip->transfers().size(), 1u);
    EXPECT_EQ(chip->transfers()[0].written, (Bytes{0x33}));

    // An auto-repeated release runs nothing.
    command->insertPlainText(QStringLiteral("W: 44"));
    // The last argument marks the event as auto-repeat, as when the key is held down. "W: 44"
    // stays in the box without being sent, and the count of transfers stays at 1.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(command, &repeated);
    EXPECT_EQ(chip->transfers().size(), 1u);

    // No context menu in the command box.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                           command->viewport()->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QCoreApplication::sendEvent(command->viewport(), &menu)) << "taken before the box saw it";
}

TEST_F(RegEditPageTest, CtrlEnterEndsTheLineAsEnterDoesAndRunsTheCommandOnce) {
    openBoard();
    auto chip = registerFileChip();
    makePage();
    auto* command = page_->Item<QPlainTextEdit>(IDC_COMMAND);
    struct Sent {
        Bytes written;
        std::size_t read;
        bool operator==(const Sent&) const = default;
    };
    // The transfers since the last clearRecords, reduced to the two fields that the test compares.
    const auto sent = [&] {
        std::vector<Sent> out;
        for (const auto& t : chip->transfers()) {
            out.push_back({t.written, t.readLength});
        }
        return out;
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } rows[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+Enter of the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"Ctrl+Shift+Enter", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier},
    };
    // The rows share one page and one growing command box, so a variant of the key that left the
    // caret or the history wrong would spoil the command after it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Two commands in a row, typed as the operator types them after the key.
        for (const auto& [typed, expected] : {std::pair{QStringLiteral("W: 00 R: 8"), Sent{{0x00}, 8}},
                                              std::pair{QStringLiteral("W: 0a"), Sent{{0x0A}, 0}}}) {
            chip->clearRecords();
            boxes_.clear();
            const int linesBefore = command->blockCount();
            // keyClicks types at the caret as it stands, whereas typeCommand first moves it to the
            // end. The second command therefore lands on its own line only if the key before it
            // left the caret there.
            QTest::keyClicks(command, typed);
            QTest::keyClick(command, row.key, row.modifiers);

            // One transfer for each key: neither the press together with the release nor the
            // modifiers may run the command twice.
            EXPECT_EQ(sent(), std::vector<Sent>{expected}) << typed.toStdString();
            EXPECT_TRUE(boxes_.empty()) << typed.toStdString();
            // The caret waits at the start of a new, empty last line.
            const QTextCursor caret = command->textCursor();
            // The key adds exactly one line. A control that also inserted its own line break for
            // the modified key would add two.
            EXPECT_EQ(command->blockCount(), linesBefore + 1);
            EXPECT_TRUE(caret.atEnd());
            EXPECT_TRUE(caret.block().text().isEmpty());
            EXPECT_EQ(caret.block().previous().text().toStdString(), typed.toStdString());
        }
    }
}

TEST_F(RegEditPageTest, TheHelpLabelSitsAtTheBottomAndTheTwoBoxesShareTheHeightAbove) {
    makePage();
    auto* help = page_->GetDlgItem(IDC_HELP);
    // Read once before the resizing, because the label has to keep this size at each page size.
    const QSize label = help->size();
    for (const QSize page : {QSize(1000, 601), QSize(700, 400), QSize(966, 597)}) {
        SCOPED_TRACE(page.height());
        page_->resize(page);
        // Integer division drops an odd pixel: with a label 60 pixels high, a page of 601 leaves
        // 541, and each box gets 270. The spare pixel lies between the output box and the label.
        const int half = (page.height() - label.height()) / 2;
        EXPECT_EQ(help->geometry(), QRect(QPoint(0, page.height() - label.height()), label));
        EXPECT_EQ(page_->GetDlgItem(IDC_COMMAND)->geometry(), QRect(0, 0, label.width(), half));
        EXPECT_EQ(page_->GetDlgItem(IDC_OUTPUT)->geometry(), QRect(0, half, label.width(), half));
    }
    EXPECT_EQ(
        page_->Item<QLabel>(IDC_HELP)->text(),
        QStringLiteral("W: data1  data2  data3 ...\n R: BytesNumToRead\nCtrl+Enter->Start send command"));
    // The size is checked in pixels and not in points, so it does not depend on the resolution of
    // the screen.
    for (const int id : {IDC_COMMAND, IDC_OUTPUT}) {
        const QFont font = page_->GetDlgItem(id)->font();
        EXPECT_EQ(font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(font.pixelSize(), 18);
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
}

TEST_F(RegEditPageTest, TheExtraGroupsAreBuiltHiddenWithTheirDefaults) {
    makePage();
    const struct {
        int id;
        bool enabled;
    } hidden[] = {
        {IDC_REG_DLG, true},
        {IDC_DEBUG_ENTER, true},
        {IDC_DEBUG_MCU_RESET, true},
        {IDC_DEBUG_SYSTEM_RESET, true},
        {IDC_DEBUG_EXTERNAL, true},
        {IDC_LABEL_SFR_ADDR, false},
        {IDC_LABEL_SFR_DATA, false},
        {IDC_SFR_ADDR, false},
        {IDC_SFR_DATA, false},
        {IDC_SFR_READ, false},
        {IDC_SFR_WRITE, false},
        {IDC_LABEL_WORD_ADDR, false},
        {IDC_LABEL_WORD_DATA, false},
        {IDC_WORD_ADDR, false},
        {IDC_WORD_DATA, false},
        {IDC_WORD_READ, false},
        {IDC_WORD_WRITE, false},
        {IDC_PWM, true},
        {IDC_HIGH_MIN, true},
        {IDC_LOW_MIN, true},
        {IDC_HIGH_MAX, false},
        {IDC_LOW_MAX, false},
        {IDC_LABEL_HIGH_MAX, false},
        {IDC_LABEL_LOW_MAX, false},
        {IDC_RANDOM, true},
        {IDC_START_ADDR, true},
        {IDC_LABEL_WAKE_COUNT, false},
        {IDC_WAKE_COUNT, false},
        {IDC_WAKE_TEST, false},
        {IDC_WAKE_PATH, false},
        {IDC_WAKE_OPEN, false},
    };
    for (const auto& c : hidden) {
        SCOPED_TRACE(c.id);
        // Stops the test at a missing control, since the next lines dereference it.
        ASSERT_NE(page_->GetDlgItem(c.id), nullptr);
        // isHidden() tells whether the control itself was hidden. isVisible() would also be false
        // merely because a parent is not shown, and would prove less.
        EXPECT_TRUE(page_->GetDlgItem(c.id)->isHidden());
        EXPECT_EQ(page_->GetDlgItem(c.id)->isEnabled(), c.enabled);
    }
    for (const int id : {IDC_LABEL_ADDR, IDC_LABEL_DATA, IDC_REG_ADDR, IDC_REG_DATA, IDC_REG_READ,
                         IDC_REG_WRITE, IDC_COMMAND, IDC_OUTPUT, IDC_HELP}) {
        // These nine controls are what the operator sees of the page; the group above must stay
        // out of sight without taking one of them along.
        EXPECT_FALSE(page_->GetDlgItem(id)->isHidden()) << id;
    }
    // The boxes start with the phases that the pulse generator has by default, 120 to 150 ms high
    // and 100 to 150 ms low, so a first click on the start button finds valid numbers.
    EXPECT_EQ(text(IDC_HIGH_MIN), QStringLiteral("120"));
    EXPECT_EQ(text(IDC_HIGH_MAX), QStringLiteral("150"));
    EXPECT_EQ(text(IDC_LOW_MIN), QStringLiteral("100"));
    EXPECT_EQ(text(IDC_LOW_MAX), QStringLiteral("150"));
    auto* list = page_->Item<QComboBox>(IDC_START_ADDR);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(page_->Item<QLineEdit>(IDC_WAKE_PATH)->isReadOnly());
    EXPECT_EQ(page_->Item<QPushButton>(IDC_WAKE_TEST)->text(), QStringLiteral("Wake up test"));
    EXPECT_EQ(page_->Item<QPushButton>(IDC_PWM)->text(), QStringLiteral("PWM Start"));

    // "Random" enables and disables the maximum boxes and their labels.
    auto* random = page_->Item<QCheckBox>(IDC_RANDOM);
    // Checked first and cleared second, so both directions are seen and the boxes end disabled as
    // they began. setChecked() does not emit clicked(), so the handler is called by hand after it.
    for (const bool checked : {true, false}) {
        random->setChecked(checked);
        page_->OnRandom();
        for (const int id : {IDC_HIGH_MAX, IDC_LOW_MAX, IDC_LABEL_HIGH_MAX, IDC_LABEL_LOW_MAX}) {
            EXPECT_EQ(page_->GetDlgItem(id)->isEnabled(), checked) << id;
        }
    }
}

}  // namespace
}  // namespace regedittest
