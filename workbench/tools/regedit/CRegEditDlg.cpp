/*
 * Runs the register page: it turns button clicks and typed command lines into chip operations and
 * shows their values and status lines. A handler reads its boxes as UTF-8 text, hands them to an
 * operation that returns an outcome, and puts that outcome back into the controls. Two jobs leave
 * the page's thread, the pulse ticks and the wake-up test. They share atomic flags with the page,
 * and the wake-up thread posts its control changes back instead of touching widgets. Both must be
 * stopped before the page's members go, because their callbacks use the page.
 */
#include "tools/regedit/CRegEditDlg.h"

#include "hidbridge.h"
#include "shell/CrossThreadAsk.h"
#include "shell/CrossThreadSend.h"
#include "shell/DesktopOpen.h"
#include "shell/MessageBox.h"
#include "shell/ShowStatus.h"
#include "tools/regedit/ChipLease.h"
#include "tools/regedit/RegEditTemplate.h"
#include "tools/regedit/RegEditTexts.h"
#include "tools/regedit/WakeUpChipLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <filesystem>
#include <system_error>

using namespace regedit;

namespace {

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both count.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// The generator keeps to the timer given here, so m_pulseTimer has to be declared before m_pulse:
// it is then built first and destroyed last. The callback captures this, which ties the
// generator's ticks to the page's lifetime.
CRegEditDlg::CRegEditDlg(std::unique_ptr<platform::TickTimer> pulseTimer)
    : m_pulseTimer(pulseTimer ? std::move(pulseTimer) : std::make_unique<platform::PeriodicTimer>()),
      m_pulse(std::make_unique<PulseGenerator>(*m_pulseTimer,
                                               [this](bool high) { return DrivePulsePin(high); })) {}

// Covers a page that is deleted without OnDestroy. After OnDestroy the wake-up thread is no longer
// joinable, so that part does nothing the second time.
CRegEditDlg::~CRegEditDlg() {
    StopWorkers();
}

// ---- Window -------------------------------------------------------------------------------------

void CRegEditDlg::OnInitDialog() {
    // The base size has to be set before BuildControls, which adds the growth of widened rows to
    // the size it finds.
    resize(qRound(kDialogUnitsWide * kUnitX), qRound(kDialogUnitsHigh * kUnitY));
    BuildControls();

    m_fontCmd = QFont(QStringLiteral("Arial"));
    m_fontCmd.setStyleHint(QFont::SansSerif);
    m_fontCmd.setPixelSize(18);
    m_fontCmd.setWeight(QFont::Normal);
    GetDlgItem(IDC_COMMAND)->setFont(m_fontCmd);
    GetDlgItem(IDC_OUTPUT)->setFont(m_fontCmd);

    // The boxes start out with the defaults of PulseSettings, so what is shown and what
    // m_pulseSettings holds agree from the start.
    m_pulseSettings = PulseSettings{};
    Item<QLineEdit>(IDC_HIGH_MIN)->setText(QString::number(m_pulseSettings.highMinMs));
    Item<QLineEdit>(IDC_LOW_MIN)->setText(QString::number(m_pulseSettings.lowMinMs));
    Item<QLineEdit>(IDC_HIGH_MAX)->setText(QString::number(m_pulseSettings.highMaxMs));
    Item<QLineEdit>(IDC_LOW_MAX)->setText(QString::number(m_pulseSettings.lowMaxMs));
    // Index 1 exists only once BuildControls has filled the list.
    Item<QComboBox>(IDC_START_ADDR)->setCurrentIndex(1);
    LayoutBoxes();
}

void CRegEditDlg::BuildControls() {
    const controls::BuildOptions options{.unitX = kUnitX, .unitY = kUnitY, .eventFilter = this};
    // A text the template's width cuts widened its row: the page grows by as much.
    resize(size() +
           controls::Growth(controls::BuildControls(Controls(), this, m_controls, options), options));
    for (const char* item : kStartAddrItems) {
        Item<QComboBox>(IDC_START_ADDR)->addItem(QString::fromLatin1(item));
    }

    auto* command = Item<QPlainTextEdit>(IDC_COMMAND);
    // A text edit's mouse and context menu events arrive at its viewport, not at the edit itself,
    // so the filter is needed on both for eventFilter to see them.
    command->viewport()->installEventFilter(this);
    command->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    command->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* output = Item<QPlainTextEdit>(IDC_OUTPUT);
    output->viewport()->installEventFilter(this);
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Works for check boxes as well as push buttons, since both are QAbstractButton. The id must
    // exist in the template, as the result of Item is not tested.
    const auto bind = [this](int id, void (CRegEditDlg::*handler)()) {
        connect(Item<QAbstractButton>(id), &QAbstractButton::clicked, this, handler);
    };
    bind(IDC_REG_READ, &CRegEditDlg::OnRegRead);
    bind(IDC_REG_WRITE, &CRegEditDlg::OnRegWrite);
    bind(IDC_DEBUG_ENTER, &CRegEditDlg::OnDebugEnter);
    bind(IDC_DEBUG_MCU_RESET, &CRegEditDlg::OnDebugMcuReset);
    bind(IDC_DEBUG_SYSTEM_RESET, &CRegEditDlg::OnDebugSystemReset);
    bind(IDC_DEBUG_EXTERNAL, &CRegEditDlg::OnDebugExternal);
    bind(IDC_SFR_READ, &CRegEditDlg::OnSfrRead);
    bind(IDC_SFR_WRITE, &CRegEditDlg::OnSfrWrite);
    bind(IDC_WORD_READ, &CRegEditDlg::OnDoubleByteRead);
    bind(IDC_WORD_WRITE, &CRegEditDlg::OnDoubleByteWrite);
    bind(IDC_PWM, &CRegEditDlg::OnPwm);
    bind(IDC_RANDOM, &CRegEditDlg::OnRandom);
    bind(IDC_WAKE_TEST, &CRegEditDlg::OnWakeUpTest);
    bind(IDC_WAKE_OPEN, &CRegEditDlg::OnOpenWakeResult);
}

void CRegEditDlg::resizeEvent(QResizeEvent* event) {
    CPageDlg::resizeEvent(event);
    LayoutBoxes();
}

// Puts the command box on top, the output box under it and the help label at the bottom. With a
// page height of 600 and a label height of 20, half is 290: command covers 0 to 290, output 290 to
// 580, and the label the last 20. An odd remainder leaves one pixel row free above the label.
void CRegEditDlg::LayoutBoxes() {
    QWidget* help = GetDlgItem(IDC_HELP);
    QWidget* command = GetDlgItem(IDC_COMMAND);
    QWidget* output = GetDlgItem(IDC_OUTPUT);
    // A resize event can come before the controls are built, since OnInitDialog resizes the page
    // first; there is nothing to lay out then.
    if (GetDlgItem(IDC_REG_DLG) == nullptr || help == nullptr || command == nullptr || output == nullptr) {
        return;
    }
    const int pageHeight = height();
    const QSize label = help->size();
    const int half = (pageHeight - label.height()) / 2;
    help->setGeometry(0, pageHeight - label.height(), label.width(), label.height());
    command->setGeometry(0, 0, label.width(), half);
    output->setGeometry(0, half, label.width(), half);
    help->show();
    command->show();
    output->show();
    update();
}

void CRegEditDlg::OnDestroy() {
    StopWorkers();
}

// Ends both background jobs and waits for the wake-up thread. The flag asks the run to end after
// its cycle, while the stop token lets it be abandoned sooner. The token must be set before the
// join, or the page would wait for the run to come to its own end.
void CRegEditDlg::StopWorkers() {
    m_pulse->Stop();
    m_bStopWakeTest = true;
    if (m_hWakeTestThread.joinable()) {
        m_hWakeTestThread.request_stop();
        m_hWakeTestThread.join();
    }
}

// Returning true swallows an event; what is not swallowed goes on to the base class. The command
// runs on the release of Enter, not on the press, because by then the press has put its line break
// into the box.
bool CRegEditDlg::eventFilter(QObject* watched, QEvent* event) {
    QWidget* command = GetDlgItem(IDC_COMMAND);
    const bool inCommand = command != nullptr && watched == command;
    const bool inCommandView =
        command != nullptr && watched == static_cast<QPlainTextEdit*>(command)->viewport();
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape || (isEnter(key) && !inCommand)) {
                return true;
            }
            // The help label offers Ctrl+Enter, for which the text edit inserts no line of its own:
            // the box takes it as a plain Enter, so the next command starts on a new line.
            if (inCommand && isEnter(key) && key->modifiers().testFlag(Qt::ControlModifier)) {
                auto* box = static_cast<QPlainTextEdit*>(command);
                // insertBlock would change the text even in a read-only box, so that case is
                // tested here; the key is swallowed either way.
                if (!box->isReadOnly()) {
                    QTextCursor cursor = box->textCursor();
                    cursor.insertBlock();
                    box->setTextCursor(cursor);
                    box->ensureCursorVisible();
                }
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl is not looked at: a plain Enter runs the command too.
            if (inCommand && isEnter(key) && !key->isAutoRepeat()) {
                OnCommandEnter();
            }
            break;
        }
        // The context menu and the right button's release are both kept from the command box,
        // whether they arrive at the edit or at its viewport.
        case QEvent::ContextMenu:
            if (inCommand || inCommandView) {
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if ((inCommand || inCommandView) &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                return true;
            }
            break;
        default:
            break;
    }
    return CPageDlg::eventFilter(watched, event);
}

// ---- Status -------------------------------------------------------------------------------------

void CRegEditDlg::ReportStatus(int level, const QString& text) {
    ShowStatus(level, text);
}

void CRegEditDlg::Report(const StatusLine& line) {
    ReportStatus(line.level, QString::fromStdString(line.text));
}

QString CRegEditDlg::BoxText(int id) const {
    // An id that is missing or is not a line edit reads as empty text.
    if (const auto* edit = Item<QLineEdit>(id)) {
        return edit->text();
    }
    return {};
}

void CRegEditDlg::OnPageActivate() {
    Report(ActivateRegisterPage());
}

// ---- Registers, SFR, double bytes ---------------------------------------------------------------

void CRegEditDlg::ShowBoxOutcome(int valueBoxId, const BoxOutcome& outcome) {
    // Value and status are independent: an outcome may carry either, both or neither. Without a
    // value the box keeps its text. The write handlers pass their data box too, so a write can
    // replace what was typed there.
    if (outcome.value) {
        Item<QLineEdit>(valueBoxId)->setText(QString::fromStdString(*outcome.value));
    }
    if (outcome.status) {
        Report(*outcome.status);
    }
}

void CRegEditDlg::OnRegRead() {
    ShowBoxOutcome(IDC_REG_DATA, ReadRegisterBox(utf8(BoxText(IDC_REG_ADDR))));
}

void CRegEditDlg::OnRegWrite() {
    ShowBoxOutcome(IDC_REG_DATA, WriteRegisterBox(utf8(BoxText(IDC_REG_ADDR)), utf8(BoxText(IDC_REG_DATA))));
}

void CRegEditDlg::OnSfrRead() {
    ShowBoxOutcome(IDC_SFR_DATA, ReadSfrBox(utf8(BoxText(IDC_SFR_ADDR))));
}

void CRegEditDlg::OnSfrWrite() {
    ShowBoxOutcome(IDC_SFR_DATA, WriteSfrBox(utf8(BoxText(IDC_SFR_ADDR)), utf8(BoxText(IDC_SFR_DATA))));
}

void CRegEditDlg::OnDoubleByteRead() {
    ShowBoxOutcome(IDC_WORD_DATA, ReadDoubleByteBox(utf8(BoxText(IDC_WORD_ADDR))));
}

void CRegEditDlg::OnDoubleByteWrite() {
    ShowBoxOutcome(IDC_WORD_DATA,
                   WriteDoubleByteBox(utf8(BoxText(IDC_WORD_ADDR)), utf8(BoxText(IDC_WORD_DATA))));
}

void CRegEditDlg::OnDebugEnter() {
    Report(SendDebugFrame(DebugFrame::EnterDebugMode));
}

void CRegEditDlg::OnDebugMcuReset() {
    Report(SendDebugFrame(DebugFrame::McuReset));
}

void CRegEditDlg::OnDebugSystemReset() {
    Report(SendDebugFrame(DebugFrame::SystemReset));
}

void CRegEditDlg::OnDebugExternal() {
    Report(SendDebugFrame(DebugFrame::External));
}

// ---- Command line -------------------------------------------------------------------------------

void CRegEditDlg::OnCommandEnter() {
    auto* box = Item<QPlainTextEdit>(IDC_COMMAND);
    // TakeNewText marks the text as seen at once, before the command is known to be valid. A
    // refused command is therefore not run again by the next Enter; it has to be typed anew.
    const QString command = m_cmdHistory.TakeNewText(box->toPlainText());
    if (command.isEmpty()) {
        return;
    }
    const CommandOutcome outcome = RunCommandLine(utf8(command));
    if (outcome.invalid) {
        ShowMessageBox(this, QString::fromLatin1(kCommandInvalid), QStringLiteral("RegDlg"),
                       QMessageBox::Warning);
        return;
    }
    if (!outcome.output.empty()) {
        auto* output = Item<QPlainTextEdit>(IDC_OUTPUT);
        QString line = QString::fromStdString(outcome.output);
        line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Setting the whole text puts the cursor back at the start, so it is moved to the end to
        // keep the newest line in view.
        output->setPlainText(output->toPlainText() + line);
        output->moveCursor(QTextCursor::End);
    }
    if (outcome.status) {
        Report(*outcome.status);
    }
}

// ---- Pulse generator ----------------------------------------------------------------------------

void CRegEditDlg::OnPwm() {
    // Runs on each click, for a stop as well as a start, and its status is shown in both cases.
    const SupplyPulse supply = PulsePanelSupply();
    if (supply.status) {
        Report(*supply.status);
    }
    auto* button = Item<QPushButton>(IDC_PWM);
    // The caption is the state: anything but the start text means that this click stops the
    // generator. This comes before the linkDown test so that a dead link cannot prevent stopping.
    if (button->text() != QLatin1String(kPwmStart)) {
        m_pulse->Stop();
        button->setText(QString::fromLatin1(kPwmStart));
        return;
    }
    // A board that stopped answering gets no pulses either: each tick would only wait out a timeout.
    if (supply.linkDown) {
        return;
    }
    const std::string highMin = utf8(BoxText(IDC_HIGH_MIN));
    const std::string lowMin = utf8(BoxText(IDC_LOW_MIN));
    const std::string highMax = utf8(BoxText(IDC_HIGH_MAX));
    const std::string lowMax = utf8(BoxText(IDC_LOW_MAX));
    // The current settings go in along with the box texts, and only a Ready result replaces them.
    // Empty and Invalid leave settings and caption as they were; Empty does so without a message.
    const PulseSettingsRead read = ReadPulseBoxes(
        {highMin, lowMin, highMax, lowMax, Item<QCheckBox>(IDC_RANDOM)->isChecked()}, m_pulseSettings);
    switch (read.result) {
        case PulseSettingsRead::Result::Empty:
            return;
        case PulseSettingsRead::Result::Invalid:
            ShowMessageBox(this, QString::fromLatin1(kPulseParametersInvalid), QStringLiteral("Register"),
                           QMessageBox::Critical);
            return;
        case PulseSettingsRead::Result::Ready:
            break;
    }
    m_pulseSettings = read.settings;
    // The caption changes only when the generator did start, otherwise the next click would be
    // taken for a stop.
    if (m_pulse->Start(m_pulseSettings)) {
        button->setText(QString::fromLatin1(kPwmStop));
    }
}

// Called by the pulse generator for each level change, so it must not touch widgets. It returns
// false when the link could not be had and the pin was left alone.
bool CRegEditDlg::DrivePulsePin(bool high) {
    // The lambda's true only gives the optional a value: done tells that the access ran, not what
    // the board answered. With no open device the access counts as run although nothing is sent.
    const auto done = WithCurrentComm([high](CComm& comm) {
        if (comm.m_hDevice != 0) {
            KV_Brodix_IO_Ctrl(comm.m_hDevice, 1, high ? 1 : 0, 1);
        }
        return true;
    });
    if (!done) {
        // Said once per stretch of skipped ticks, not once a millisecond.
        if (!m_bPulseSkipping.exchange(true)) {
            ReportStatus(1, QString::fromLatin1(kLinkBusyText));
        }
        return false;
    }
    m_bPulseSkipping = false;
    return true;
}

// The upper limits and their labels can be used only while random is checked.
void CRegEditDlg::OnRandom() {
    const bool random = Item<QCheckBox>(IDC_RANDOM)->isChecked();
    for (const int id : {IDC_HIGH_MAX, IDC_LOW_MAX, IDC_LABEL_HIGH_MAX, IDC_LABEL_LOW_MAX}) {
        GetDlgItem(id)->setEnabled(random);
    }
}

// ---- Wake-up test -------------------------------------------------------------------------------

void CRegEditDlg::OnWakeUpTest() {
    auto* button = Item<QPushButton>(IDC_WAKE_TEST);
    // As with the pulse button, the caption decides between stop and start. A stop only raises the
    // flag and restores the caption; the thread may go on for a while, which m_bWakeTestRunning
    // tells.
    if (button->text() != QLatin1String(kWakeUpTestCaption)) {
        m_bStopWakeTest = true;
        button->setText(QString::fromLatin1(kWakeUpTestCaption));
        return;
    }
    // One run at a time: a stopped run finishes its cycle before the next may start.
    if (m_bWakeTestRunning) {
        ReportStatus(1, QString::fromLatin1(kWakeTestStillEnding));
        return;
    }
    // A thread that has finished stays joinable until it is joined. It clears m_bWakeTestRunning
    // as its last step, so this wait is short.
    if (m_hWakeTestThread.joinable()) {
        m_hWakeTestThread.join();
    }
    std::error_code error;
    // The count is read here because the worker may not read widgets. If the current directory
    // cannot be had, the error_code form gives an empty path instead of throwing.
    WakeUpRun run{utf8(BoxText(IDC_WAKE_COUNT)), std::filesystem::current_path(error)};
    // The stop flag of an earlier run must be cleared before the thread starts, or the new run
    // would see it. The running flag is also set before the start, so no click can find a live
    // thread with the flag still false.
    m_bStopWakeTest = false;
    button->setText(QString::fromLatin1(kStopTestCaption));
    Item<QLineEdit>(IDC_WAKE_PATH)->clear();
    m_bWakeTestRunning = true;
    m_hWakeTestThread = std::jthread(
        [this, run = std::move(run)](std::stop_token abandon) { WakeUpTestThread(abandon, run); });
}

// Runs one test on its own thread and reports how it ended. It can be ended in two ways:
// m_bStopWakeTest lets the current cycle finish, while the abandon token also reaches the chip
// link and the message box.
void CRegEditDlg::WakeUpTestThread(std::stop_token abandon, WakeUpRun run) {
    WakeUpChipLink link(abandon);
    WakeUpControl control{
        .stopAfterCycle = &m_bStopWakeTest,
        .abandon = abandon,
        .progress =
            [this](int done, int total) {
                // The numbers are captured by value, as the posted call may run after this
                // callback has returned.
                PostAcrossThreads(this, [this, done, total] {
                    Item<QLineEdit>(IDC_WAKE_COUNT)->setText(QStringLiteral("%1/%2").arg(done).arg(total));
                });
            },
    };
    const WakeUpOutcome outcome = RunWakeUpTest(run, link, control);

    const QString path = QString::fromStdString(outcome.path.string());
    const int count = outcome.count;
    const auto ask = [this, &abandon](const char* text) {
        AskMessageBox(this,
                      {.parent = this, .text = QString::fromLatin1(text), .caption = QStringLiteral("test")},
                      abandon);
    };
    // Restores the caption and shows the result path. With a total, the plain number replaces a
    // progress text such as 3/10 in the box from which the next run takes its count; without one
    // the box keeps its text.
    const auto showEnd = [this](std::optional<int> total, QString shownPath) {
        PostAcrossThreads(this, [this, total, shownPath] {
            if (total) {
                Item<QLineEdit>(IDC_WAKE_COUNT)->setText(QString::number(*total));
            }
            Item<QLineEdit>(IDC_WAKE_PATH)->setText(shownPath);
            Item<QPushButton>(IDC_WAKE_TEST)->setText(QString::fromLatin1(kWakeUpTestCaption));
        });
    };
    switch (outcome.end) {
        case WakeUpOutcome::End::NoCount:
            showEnd(std::nullopt, QString());
            break;
        case WakeUpOutcome::End::FileNotCreated:
            showEnd(std::nullopt, QString());
            ask(kWakeFileNotCreated);
            break;
        case WakeUpOutcome::End::FileNotWritten:
            showEnd(count, QString());
            ask(kWakeFileNotWritten);
            break;
        // A run cut short by a busy link still shows its count and path and the finished message,
        // after the status has named the cause.
        case WakeUpOutcome::End::LinkBusy:
            ReportStatus(1, QString::fromLatin1(kLinkBusyText));
            [[fallthrough]];
        case WakeUpOutcome::End::Finished:
        case WakeUpOutcome::End::Abandoned:
            showEnd(count, path);
            ask(kWakeTestFinished);
            break;
    }
    // Cleared only after the message box call has returned. The caption may already be back by
    // then, and a click in between gets the "still ending" status instead of a second thread.
    m_bWakeTestRunning = false;
}

void CRegEditDlg::OnOpenWakeResult() {
    // The path box is cleared when a run starts and stays empty if its file could not be created
    // or written, so an empty box means there is no result to open.
    const QString path = BoxText(IDC_WAKE_PATH);
    if (path.isEmpty()) {
        ShowMessageBox(this, QString::fromLatin1(kWakeResultMissing), QCoreApplication::applicationName(),
                       QMessageBox::NoIcon);
        return;
    }
    OpenFileOnDesktop(this, path, QStringLiteral("The wake-up test result file"));
}
