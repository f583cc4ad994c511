/*
 * Builds the calibration dialog and turns its four actions into jobs for a worker thread. A click
 * handler checks its input and fills a ClbJob, Start adds the chip version and the comm getter and
 * launches CalibrationThread, and the worker's reports come back through m_reporter to Apply on
 * the GUI thread. One action runs at a time: m_bBusy is set in Start and cleared when Apply sees
 * the end of the run. m_bRunning is separate, follows the worker's own reports and decides whether
 * closing asks first.
 */
#include "rawdata/ui/calib/CClbDlg.h"

#include "core/Records.h"
#include "shell/CommTable.h"
#include "shell/MessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

using namespace rawdata::calib;

namespace {

const char* const kCaption = "Auto Calibration";
constexpr int kListEntries = 80;

QString Text(std::string_view text) {
    return QString::fromStdString(std::string(text));
}

}  // namespace

CClbDlg::CClbDlg(QWidget* parent)
    : QDialog(parent), m_reporter(this, [this](const ClbUpdate& update) { Apply(update); }) {
    setWindowTitle(QString::fromLatin1(kCaption));

    m_chipVer = m_controls.Add(kChipVerList, new QComboBox(this));
    m_txNum = m_controls.Add(kTxNumList, new QComboBox(this));
    m_rxNum = m_controls.Add(kRxNumList, new QComboBox(this));
    for (QComboBox* list : {m_txNum, m_rxNum}) {
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
    }
    // Qt takes a single ampersand in a button text as a shortcut marker, so the doubled one shows
    // as one.
    m_limit = m_controls.Add(kLimitCheck, new QCheckBox(QStringLiteral("Limit Tx && Rx Number"), this));
    auto* startClb = m_controls.Add(kStartClbButton, new QPushButton(QStringLiteral("Start Clb"), this));
    auto* getPole = m_controls.Add(kGetPoleButton, new QPushButton(QStringLiteral("Get Pole"), this));
    m_pole = m_controls.Add(kPoleEdit, new QLineEdit(this));
    m_pole->setReadOnly(true);
    m_capTx = m_controls.Add(kCapTxEdit, new QLineEdit(this));
    m_capRx = m_controls.Add(kCapRxEdit, new QLineEdit(this));
    m_offsetTx = m_controls.Add(kOffsetTxEdit, new QLineEdit(this));
    m_offsetRx = m_controls.Add(kOffsetRxEdit, new QLineEdit(this));
    for (QLineEdit* edit : {m_capTx, m_capRx, m_offsetTx, m_offsetRx}) {
        // The pattern accepts digits only but also an empty field, so the CheckSetAll functions
        // can still be handed empty text.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    auto* setAllCap = m_controls.Add(kSetAllCapButton, new QPushButton(QStringLiteral("Set All Cap"), this));
    auto* setAllOffset =
        m_controls.Add(kSetAllOffsetButton, new QPushButton(QStringLiteral("Set All Offset"), this));
    m_message = m_controls.Add(kMessageEdit, new QPlainTextEdit(this));
    m_message->setReadOnly(true);
    m_progress = m_controls.Add(kProgressBar, new QProgressBar(this));
    // Names follow the control ids, so the start button becomes ctrl_1055.
    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }
    // Push buttons in a QDialog are auto-default, and Enter would click one of them. With that
    // off, Enter stays with keyPressEvent.
    for (QPushButton* b : {startClb, getPole, setAllCap, setAllOffset}) {
        b->setAutoDefault(false);
    }

    auto* grid = new QGridLayout;
    const auto row = [&](int r, const char* label, QWidget* field) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), r, 0);
        grid->addWidget(field, r, 1);
    };
    row(0, "Chip Ver:", m_chipVer);
    row(1, "Tx Num:", m_txNum);
    row(2, "Rx Num:", m_rxNum);
    grid->addWidget(m_limit, 3, 0, 1, 2);
    grid->addWidget(startClb, 4, 0);
    grid->addWidget(getPole, 4, 1);
    row(5, "Pole:", m_pole);
    row(6, "Cap Tx:", m_capTx);
    row(7, "Cap Rx:", m_capRx);
    grid->addWidget(setAllCap, 8, 0, 1, 2);
    row(9, "Offset Tx:", m_offsetTx);
    row(10, "Offset Rx:", m_offsetRx);
    grid->addWidget(setAllOffset, 11, 0, 1, 2);
    auto* messageBox = new QGroupBox(QStringLiteral("Message:"), this);
    auto* messageLayout = new QVBoxLayout(messageBox);
    messageLayout->addWidget(m_message);
    auto* columns = new QHBoxLayout;
    columns->addLayout(grid);
    columns->addWidget(messageBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_progress);

    connect(startClb, &QPushButton::clicked, this, &CClbDlg::OnStartClb);
    connect(getPole, &QPushButton::clicked, this, &CClbDlg::OnGetPole);
    connect(setAllCap, &QPushButton::clicked, this, &CClbDlg::OnSetAllCap);
    connect(setAllOffset, &QPushButton::clicked, this, &CClbDlg::OnSetAllOffset);
    connect(m_limit, &QCheckBox::toggled, this, &CClbDlg::OnLimitTxRx);

    // Runs last because it fills and selects in widgets that must already exist.
    OnInitDialog();
}

// The worker uses this dialog's reporter, so it is joined here while the members are still alive.
CClbDlg::~CClbDlg() {
    StopWorker();
}

void CClbDlg::OnInitDialog() {
    for (const char* name : kChipVersionNames) {
        m_chipVer->addItem(QString::fromLatin1(name));
    }
    m_chipVer->setCurrentIndex(static_cast<int>(kDefaultChipVersion));
    for (QComboBox* list : {m_txNum, m_rxNum}) {
        for (int n = 1; n <= kListEntries; ++n) {
            list->addItem(QString::number(n));
        }
        list->setEnabled(false);
    }
    // The entries start at 1, so a count sits one index lower: 15 channels select index 14. A
    // count of 0 gives index -1, which leaves the list without a selection.
    m_txNum->setCurrentIndex(static_cast<int>(g_PanelConf.nTxNum) - 1);
    m_rxNum->setCurrentIndex(static_cast<int>(g_PanelConf.nRxNum) - 1);
    m_progress->setRange(0, 100);
    m_progress->hide();
    m_bLimit = false;
    m_bRunning = false;
}

// The list index doubles as the ChipVersion value. The clamp keeps the cast within 0 to 2, so an
// index of -1 (no selection) counts as the first version.
ChipVersion CClbDlg::Version() const {
    return static_cast<ChipVersion>(std::clamp(m_chipVer->currentIndex(), 0, 2));
}

// Without the limit box job.limit stays empty. With it, both lists are editable and may hold any
// typed text, so UsedCountsOf checks them against the panel's counts and a refusal ends the action
// before a worker is started.
void CClbDlg::OnStartClb() {
    ClbJob job;
    job.kind = ClbJobKind::Calibrate;
    if (m_bLimit) {
        const auto used =
            UsedCountsOf(true, m_txNum->currentText().toStdString(), m_rxNum->currentText().toStdString(),
                         static_cast<int>(g_PanelConf.nTxNum), static_cast<int>(g_PanelConf.nRxNum));
        if (!used) {
            ShowMessageBox(this, Text(kInvalidCountText), QString::fromLatin1(kCaption),
                           QMessageBox::Warning);
            return;
        }
        job.limit = used;
    }
    Start(std::move(job));
}

void CClbDlg::OnGetPole() {
    ClbJob job;
    job.kind = ClbJobKind::GetPole;
    Start(std::move(job));
}

// The check depends on the selected chip version, unlike the one for offsets. It returns either
// values or a refusal text; the refusal is shown and no job starts.
void CClbDlg::OnSetAllCap() {
    const SetAllEntry entry =
        CheckSetAllCap(m_capTx->text().toStdString(), m_capRx->text().toStdString(), Version());
    if (!entry.values) {
        ShowMessageBox(this, Text(entry.refusal), QString::fromLatin1(kCaption), QMessageBox::NoIcon);
        return;
    }
    ClbJob job;
    job.kind = ClbJobKind::SetAllCap;
    job.values = *entry.values;
    Start(std::move(job));
}

void CClbDlg::OnSetAllOffset() {
    const SetAllEntry entry =
        CheckSetAllOffset(m_offsetTx->text().toStdString(), m_offsetRx->text().toStdString());
    if (!entry.values) {
        ShowMessageBox(this, Text(entry.refusal), QString::fromLatin1(kCaption), QMessageBox::NoIcon);
        return;
    }
    ClbJob job;
    job.kind = ClbJobKind::SetAllOffset;
    job.values = *entry.values;
    Start(std::move(job));
}

// The lists can be changed only while the limit applies; m_bLimit is what OnStartClb reads later.
void CClbDlg::OnLimitTxRx(bool checked) {
    m_txNum->setEnabled(checked);
    m_rxNum->setEnabled(checked);
    m_bLimit = checked;
}

void CClbDlg::OnOK() {
    ShowMessageBox(this, QStringLiteral("Happy new year!!!"), QString::fromLatin1(kCaption),
                   QMessageBox::NoIcon);
}

// Common entry of the four actions. A call during a run is dropped, which also covers callers that
// bypass the disabled buttons by calling the public handlers directly.
void CClbDlg::Start(ClbJob job) {
    if (m_bBusy) {
        return;
    }
    // The previous run has reported its end; its thread is about to finish.
    StopWorker();
    job.version = Version();
    // A getter is passed instead of a value, so the current comm is looked up when the run calls
    // it, not when the button is clicked.
    job.comm = [] { return CurrentComm(); };
    EnableActions(false);
    // Set before the thread starts. The end of the run is handed over to the GUI thread, so it can
    // clear the flag only after this function has returned to the event loop.
    m_bBusy = true;
    // The job moves into the thread's own closure, while the dialog is captured by pointer and
    // must outlive the thread; StopWorker in the destructor ensures that.
    m_worker = std::jthread(
        [this, job = std::move(job)](std::stop_token stop) { CalibrationThread(job, m_reporter, stop); });
}

// Asks the worker to stop and blocks the GUI thread until it has returned. Before the first run
// and after an earlier join the thread is not joinable, so repeated calls do nothing.
void CClbDlg::StopWorker() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void CClbDlg::EnableActions(bool enabled) {
    for (int id : {kGetPoleButton, kStartClbButton, kSetAllCapButton, kSetAllOffsetButton}) {
        m_controls.Get(id)->setEnabled(enabled);
    }
}

// An empty field means no change since the last update, so its control is left alone. One update
// may carry several fields, with the end of the run handled last: the buttons come back after the
// final message and progress are in place.
void CClbDlg::Apply(const ClbUpdate& update) {
    if (update.message) {
        // The run's texts end lines with CR LF; the edit wants LF alone.
        m_message->setPlainText(
            QString::fromStdString(*update.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    if (update.progress) {
        m_progress->setValue(*update.progress);
    }
    if (update.progressShown) {
        m_progress->setVisible(*update.progressShown);
    }
    if (update.pole) {
        m_pole->setText(QString::number(*update.pole));
    }
    if (update.running) {
        m_bRunning = *update.running;
    }
    if (update.ended) {
        m_bBusy = false;
        EnableActions(true);
    }
}

// Asks only while m_bRunning is set, so a set-all job that never reports running does not hold up
// the close. Any answer but Yes keeps the dialog open and the run going.
void CClbDlg::closeEvent(QCloseEvent* event) {
    if (m_bRunning) {
        const auto answer = ShowMessageBox(this, QStringLiteral("Calibration is running, make sure to exit?"),
                                           QString::fromLatin1(kCaption), QMessageBox::Question,
                                           QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    // A modal run ends with the dialog's close; the worker is stopped when the dialog goes.
    event->accept();
    QDialog::closeEvent(event);
}

// Qt reports the Enter key of the number pad with KeypadModifier, so that modifier is accepted as
// well as none. Enter with Shift, Ctrl or Alt, and all other keys, go to QDialog.
void CClbDlg::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            OnOK();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
