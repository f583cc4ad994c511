/*
 * Runs the non-modal noise test window: it takes a frame count, starts the test in the
 * configuration dialog and has that dialog save the result. The work is done through g_pConfigDlg,
 * and the buttons do nothing while it is null. The button that opened the window stays disabled
 * for as long as the window exists, and the window deletes itself on close.
 */
#include "rawdata/ui/noise/CNoiseTestDlg.h"

#include "rawdata/noise/NoiseTest.h"
#include "rawdata/ui/CConfigDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kFirstFrames = 2;
constexpr int kLastFrames = 200;

}  // namespace

// The caller must not delete the returned dialog, and the pointer goes stale once the dialog has
// closed.
CNoiseTestDlg* CNoiseTestDlg::Open(QWidget* owner, QAbstractButton* ownerButton) {
    auto* dlg = new CNoiseTestDlg(owner, ownerButton);
    dlg->show();
    return dlg;
}

CNoiseTestDlg::CNoiseTestDlg(QWidget* owner, QAbstractButton* ownerButton)
    : QDialog(owner), m_ownerButton(ownerButton) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Noise Test"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Set Frame Num:"), this), 0, 0);
    m_frames = m_controls.Add(kFrameNumCombo, new QComboBox(this));
    m_frames->setEditable(true);
    m_frames->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(m_frames, 0, 1);
    auto* start = m_controls.Add(kNoiseTestButton, new QPushButton(QStringLiteral("Noise Test"), this));
    auto* output =
        m_controls.Add(kOutputNoiseButton, new QPushButton(QStringLiteral("Output Noise.."), this));
    auto* close = m_controls.Add(kCloseButton, new QPushButton(QStringLiteral("Close"), this));
    layout->addWidget(start, 1, 0, 1, 2);
    layout->addWidget(output, 2, 0, 1, 2);
    layout->addWidget(close, 3, 0, 1, 2);
    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }
    for (auto* b : {start, output, close}) {
        b->setAutoDefault(false);
    }
    connect(start, &QPushButton::clicked, this, &CNoiseTestDlg::OnNoiseTest);
    connect(output, &QPushButton::clicked, this, [] { OnOutputNoise(); });
    connect(close, &QPushButton::clicked, this, &CNoiseTestDlg::OnCloseButton);

    OnInitDialog();
}

// Every way out (Close, the window's close, Escape, the owner going) ends here: the dialog deletes
// itself when it closes.
CNoiseTestDlg::~CNoiseTestDlg() {
    EnableOwnerButton();
}

// Offers 2 to 200 frames and starts on the first entry, 2. Disabling the owner's button prevents a
// second window being opened from it.
void CNoiseTestDlg::OnInitDialog() {
    for (int n = kFirstFrames; n <= kLastFrames; ++n) {
        m_frames->addItem(QString::number(n));
    }
    m_frames->setCurrentIndex(0);
    if (m_ownerButton) {
        m_ownerButton->setEnabled(false);
    }
}

void CNoiseTestDlg::OnNoiseTest() {
    if (g_pConfigDlg == nullptr) {
        return;
    }
    // The list is editable, so the count is parsed from the text and not taken from the index.
    const int frames = rawdata::NoiseFrameCount(m_frames->currentText().toStdString());
    // The running flag is tested and the count stored in one state access, so a test under way
    // keeps the frame count it was started with.
    const bool running = g_pConfigDlg->Engine().WithState([frames](rawdata::RawDataState& s) {
        if (!s.noiseRunning) {
            s.noiseFrameCount = frames;
        }
        return s.noiseRunning;
    });
    // The test is started after the state access has ended, and only if none was running.
    if (!running) {
        g_pConfigDlg->RunNoiseTest();
    }
}

void CNoiseTestDlg::OnOutputNoise() {
    if (g_pConfigDlg != nullptr) {
        g_pConfigDlg->SaveNoiseResult();
    }
}

// Enables the owner's button at once, since a dialog that deletes itself on close is destroyed
// later, from the event loop. The destructor's repeat call changes nothing.
void CNoiseTestDlg::OnCloseButton() {
    EnableOwnerButton();
    close();
}

void CNoiseTestDlg::EnableOwnerButton() {
    if (m_ownerButton) {
        m_ownerButton->setEnabled(true);
    }
}

// Centres on the first show only, so a window the user has moved is not pulled back when it is
// shown again. Without a screen it stays where it is.
void CNoiseTestDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_centred) {
        // Centred on the desktop once its size is final.
        m_centred = true;
        if (const QScreen* desktop = screen()) {
            // The frame geometry includes the title bar and borders, and move() places that same
            // outer frame, so the whole window ends up centred.
            QRect frame = frameGeometry();
            frame.moveCenter(desktop->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}
