/*
 * Runs the dialog that captures ADC data to a text file. The constructor builds the controls and
 * the worker, OnStart turns the entries into one request for the worker, and Reporter carries the
 * worker's news back as small closures run against the dialog. The worker therefore does not touch
 * the widgets through this path, and the widgets are read only when a capture starts. Teardown has
 * two ways in, done() and the destructor, and m_destroyed lets just one of them stop the worker
 * and then leave ADC mode. That order matters, because the mode may change only after the capture
 * has ended.
 */
#include "rawdata/ui/adc/CToolsTabADCData.h"

#include "rawdata/adc/AdcCapture.h"
#include "shell/CommTable.h"
#include "shell/CrossThreadSend.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

using namespace rawdata;

namespace {

constexpr int kFirstFreq = 60;
constexpr int kLastFreq = 120;
// The loop in OnInitDialog counts from 60 to 120 in steps of 10, both ends included, so the list
// has seven entries with indices 0 to 6.
constexpr int kFreqStep = 10;
constexpr int kMaxCycles = 100;

}  // namespace

// Hands what the worker reports to the dialog's thread; nothing arrives once the dialog is gone.
class CToolsTabADCData::Reporter final : public AdcCaptureReporter {
public:
    explicit Reporter(CToolsTabADCData* dialog) : m_dialog(dialog) {}

    void ShowProgress(bool shown) override {
        Post([shown](CToolsTabADCData& d) { d.m_progress->setVisible(shown); });
    }
    void Progress(int position) override {
        Post([position](CToolsTabADCData& d) { d.m_progress->setValue(position); });
    }
    void PageText(const std::string& text) override {
        // The text is converted and captured by value, because the closure may run after the
        // caller's string is gone.
        Post([text = QString::fromStdString(text)](CToolsTabADCData& d) { d.m_progressText->setText(text); });
    }
    void Box(const AdcCaptureBox& box) override {
        Post([text = QString::fromStdString(box.text), error = box.error](CToolsTabADCData& d) {
            ShowMessageBox(&d, text, error ? QStringLiteral("Error") : ProgramName(),
                           error ? QMessageBox::Critical : QMessageBox::Warning);
        });
    }

private:
    // Each report goes through here. The closure gets the dialog as a reference, and being written
    // inside a nested class it may reach the dialog's private widgets.
    void Post(std::function<void(CToolsTabADCData&)> apply) {
        PostAcrossThreads(m_dialog, [dialog = m_dialog, apply = std::move(apply)] { apply(*dialog); });
    }

    CToolsTabADCData* const m_dialog;
};

void CToolsTabADCData::RunModal(QWidget* parent) {
    // The dialog gets a function rather than a pointer, so the protocol object is looked up at
    // each use and not fixed when the dialog opens.
    CToolsTabADCData dialog(parent, [] { return CurrentComm(); });
    dialog.exec();
}

// Members are built in the order the header declares them, so m_reporter exists before m_worker
// takes a reference to it, and on destruction the worker goes first. Moving them in the header
// would break both.
CToolsTabADCData::CToolsTabADCData(QWidget* parent, std::function<CComm*()> comm)
    : QDialog(parent),
      m_comm(std::move(comm)),
      m_reporter(std::make_unique<Reporter>(this)),
      m_worker(m_comm, *m_reporter) {
    setWindowTitle(QStringLiteral("Dialog"));

    auto* outer = new QGridLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Capture ADC Data:   "), this);
    outer->addWidget(group, 0, 0);
    auto* layout = new QGridLayout(group);

    layout->addWidget(new QLabel(QStringLiteral("File path:"), group), 0, 0);
    m_path = m_controls.Add(kPathEdit, new QLineEdit(group));
    m_path->setReadOnly(true);
    layout->addWidget(m_path, 0, 1, 1, 3);
    auto* saveAs = m_controls.Add(kSaveAsButton, new QPushButton(QStringLiteral("Save as..."), group));
    layout->addWidget(saveAs, 0, 4);

    layout->addWidget(new QLabel(QStringLiteral("Freq::"), group), 1, 0);
    m_freq = m_controls.Add(kFreqList, new QComboBox(group));
    layout->addWidget(m_freq, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Cycle:"), group), 1, 2);
    m_cycles = new QSpinBox(group);
    m_controls.Add(kCycleSpin, m_cycles);
    // One spin box is registered under both ids, so Control() finds it by either.
    m_controls.Add(kCycleEdit, m_cycles);
    layout->addWidget(m_cycles, 1, 3);
    auto* start = m_controls.Add(kStartButton, new QPushButton(QStringLiteral("Start"), group));
    layout->addWidget(start, 1, 4);

    m_progressText = m_controls.Add(kProgressText, new QLabel(group));
    layout->addWidget(m_progressText, 2, 0, 1, 5);
    m_progress = m_controls.Add(kProgressBar, new QProgressBar(group));
    // The bar's range ends at the capture's own end value, so positions from Progress() can be set
    // unscaled. It stays hidden until the worker asks for it.
    m_progress->setRange(0, kAdcProgressEnd);
    m_progress->setVisible(false);
    layout->addWidget(m_progress, 3, 0, 1, 5);

    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }
    for (auto* b : {saveAs, start}) {
        // Push buttons in a QDialog are auto-default, so Enter in the cycle box could otherwise
        // press one of them and open the file dialog or start a capture.
        b->setAutoDefault(false);
    }
    connect(saveAs, &QPushButton::clicked, this, &CToolsTabADCData::OnSaveAs);
    connect(start, &QPushButton::clicked, this, &CToolsTabADCData::OnStart);

    OnInitDialog();
}

// After a normal close done() has already set m_destroyed, and only the members are left to
// destroy.
CToolsTabADCData::~CToolsTabADCData() {
    // Destroyed without being closed (its parent went first): the worker still ends before the
    // dialog it reports to, and the chip still goes back; there is no one left to tell.
    if (!m_destroyed) {
        m_destroyed = true;
        m_worker.Stop();
        LeaveAdcMode(m_comm());
    }
}

void CToolsTabADCData::OnInitDialog() {
    m_cycles->setRange(1, kMaxCycles);
    m_cycles->setValue(1);
    m_freq->clear();
    for (int freq = kFirstFreq; freq <= kLastFreq; freq += kFreqStep) {
        m_freq->addItem(QString::number(freq));
    }
    m_freq->setCurrentIndex(0);
}

void CToolsTabADCData::OnSaveAs() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.parent = this;
    request.filter = QStringLiteral("txt files (*.txt)|*.txt||");
    request.defaultExtension = QStringLiteral("txt");
    request.overwritePrompt = true;
    // A cancelled dialog returns no path, and the one chosen before stays.
    if (const auto path = ShowFileDialog(request)) {
        m_path->setText(*path);
    }
}

void CToolsTabADCData::OnStart() {
    // The path box is read-only, so it stays empty until OnSaveAs fills it. The check comes first,
    // so a refused start leaves the worker alone.
    if (m_path->text().isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Please select a file to save data!"), ProgramName(),
                       QMessageBox::Warning);
        return;
    }
    AdcCaptureRequest request;
    request.path = m_path->text().toStdString();
    request.cycles = m_cycles->value();
    // The request carries the list index, not the frequency: choosing "90" passes 3, since 60 + 3
    // x 10 = 90. A change to the list's start or step changes what each index stands for.
    request.freqSelection = m_freq->currentIndex();
    m_worker.Start(std::move(request));
}

void CToolsTabADCData::OnDestroy() {
    if (m_destroyed) {
        return;
    }
    // Set before the work below, so that a second call, even one made while the message box is
    // open, returns at once.
    m_destroyed = true;
    m_worker.Stop();
    if (LeaveAdcMode(m_comm()) != 0) {
        // The box belongs to the parent window, because this dialog is on its way out.
        ShowMessageBox(parentWidget(), QStringLiteral("Failed to change to RAWDATA MODE!"), ProgramName(),
                       QMessageBox::Warning);
    }
}

// Accept, reject and the window's close button all end in done(), which makes it the one place to
// hook the teardown. It runs before the base class hides the dialog and ends exec(), so RunModal
// returns only after the worker has stopped.
void CToolsTabADCData::done(int result) {
    OnDestroy();
    QDialog::done(result);
}
