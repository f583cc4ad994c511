/*
 * Lays out the page and drives one firmware build at a time. A click on Build asks for the
 * destination, reads the settings and hands both to the launcher; its Finished signal brings the
 * outcome back to OnBuildFinished, which frees the buttons and shows the message. The settings and
 * destination stay in members for the length of the run, because the closing message is worded
 * from them.
 */
#include "fwbuild/CDlgBuildHex.h"

#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Dialog units to pixels for the page's 8-point font.
constexpr double kUnitX = 1.5;
constexpr double kUnitY = 1.625;

// Each value is scaled and rounded by itself: Place(168, 318, 55, 21) gives x 252, y 517, width 83
// and height 34.
QRect Place(int x, int y, int w, int h) {
    return QRect(qRound(x * kUnitX), qRound(y * kUnitY), qRound(w * kUnitX), qRound(h * kUnitY));
}

}  // namespace

CDlgBuildHex::CDlgBuildHex() {
    connect(&m_launcher, &BuildHexLauncher::Finished, this, &CDlgBuildHex::OnBuildFinished);
}

CDlgBuildHex::~CDlgBuildHex() = default;

void CDlgBuildHex::OnInitDialog() {
    BuildControls();
    ShowRunning(false);
}

void CDlgBuildHex::BuildControls() {
    setFixedSize(qRound(494 * kUnitX), qRound(353 * kUnitY));

    auto* heading = new QLabel(
        QStringLiteral("Quorel will build a new Hex file for Firmware with the following modified define:"),
        this);
    heading->setGeometry(Place(49, 20, 317, 12));
    // Wider where the font in use needs it: the heading is shown whole.
    heading->resize(std::max(heading->width(), heading->sizeHint().width()), heading->height());

    auto* defines = m_controls.Add(IDC_DEFINES, new QPlainTextEdit(this));
    defines->setReadOnly(true);
    defines->setLineWrapMode(QPlainTextEdit::NoWrap);
    defines->setGeometry(Place(47, 37, 379, 264));

    auto* build = m_controls.Add(IDC_BUILD, new QPushButton(QStringLiteral("Build"), this));
    build->setDefault(true);
    build->setGeometry(Place(168, 318, 55, 21));
    connect(build, &QPushButton::clicked, this, &CDlgBuildHex::BuildHexFile);

    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("cancelBuild"));
    m_pCancel->setGeometry(Place(233, 318, 55, 21));
    connect(m_pCancel, &QPushButton::clicked, &m_launcher, &BuildHexLauncher::Cancel);

    m_pState = new QLabel(this);
    m_pState->setObjectName(QStringLiteral("buildState"));
    m_pState->setGeometry(Place(296, 322, 190, 12));
}

void CDlgBuildHex::OnDestroy() {
    // The build is ended first; the controls are then set idle directly, without the message that
    // OnBuildFinished shows.
    m_launcher.Abort();
    ShowRunning(false);
}

void CDlgBuildHex::BuildHexFile() {
    // Build is disabled during a run, but this method is public and can be called directly.
    // Returning here keeps the settings and destination of the running build from being
    // overwritten.
    if (m_launcher.IsRunning()) {
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.parent = this;
    request.filter = QStringLiteral("Hex files (*.hex)|*.hex||");
    request.defaultExtension = QStringLiteral("Hex");
    request.overwritePrompt = true;
    const std::optional<QString> chosen = ShowFileDialog(request);
    if (!chosen) {
        return;
    }
    // Read after the dialog, so leaving it without a choice changes neither member.
    m_settings = ReadBuildHexSettings();
    m_destination = *chosen;
    // When Start returns false the page stays idle and Build can be clicked again.
    if (m_launcher.Start(m_settings, m_destination)) {
        ShowRunning(true);
    }
}

void CDlgBuildHex::OnBuildFinished(const BuildHexOutcome& outcome) {
    // Comes before the message, so the page no longer says "Building..." while the message is
    // open.
    ShowRunning(false);
    // These two outcomes are shown without an icon; the others carry a warning.
    const bool plain =
        outcome.result == BuildHexResult::Saved || outcome.result == BuildHexResult::StartFailed;
    ShowMessageBox(this, BuildHexMessage(outcome, m_settings, m_destination), ProgramName(),
                   plain ? QMessageBox::NoIcon : QMessageBox::Warning);
}

// m_pCancel and m_pState are null until BuildControls has run, so a call before that must skip
// them.
void CDlgBuildHex::ShowRunning(bool running) {
    if (QWidget* build = GetDlgItem(IDC_BUILD)) {
        build->setEnabled(!running);
    }
    if (m_pCancel != nullptr) {
        m_pCancel->setEnabled(running);
    }
    if (m_pState != nullptr) {
        m_pState->setText(running ? QStringLiteral("Building...") : QString());
    }
}
