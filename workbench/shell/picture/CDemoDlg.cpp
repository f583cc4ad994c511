/*
 * Runs the picture page's life cycle, from loading settings and the first picture to storing the
 * settings again, and passes gesture rows to the settings panel. While the page is current, rows
 * gather in m_pendingRows and a timer hands them over in batches. OnInitDialog must run before
 * activation, which starts that timer unchecked. Activation and deactivation belong in pairs,
 * since one saves the global chip class and the other restores it.
 */
#include "shell/picture/CDemoDlg.h"

#include "core/LinkGate.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/ShowStatus.h"
#include "shell/picture/CDemoSetPage.h"
#include "shell/picture/PictureFiles.h"
#include "shell/widgets/LiveArea.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

// Marker colours of points 1 to 11 in the overview map.
const std::array<QColor, CDemoDlg::kMaxPoints> kPointColours = {
    QColor(0, 0, 255),    QColor(255, 0, 0),    QColor(0, 255, 0),   QColor(0, 0, 0),
    QColor(50, 100, 200), QColor(120, 200, 30), QColor(50, 50, 50),  QColor(200, 0, 200),
    QColor(0, 160, 160),  QColor(160, 120, 0),  QColor(255, 128, 0),
};

constexpr int kEmpty = 0xFFFF;

// Milliseconds between batches: at 1000 rows a second, the panel gets about 20 rows at a time
// instead of 1000 single updates.
constexpr int kRowFlushMs = 20;

}  // namespace

CDemoDlg::CDemoDlg(QString pictureFolder)
    : m_strFolder(pictureFolder.isEmpty() ? PictureFolderPath() : std::move(pictureFolder)) {}

CDemoDlg::~CDemoDlg() = default;

void CDemoDlg::OnInitDialog() {
    m_pArea = new LiveArea(*this, [this](QPainter& painter) { PaintArea(painter); });
    m_pRowTimer = new QTimer(this);
    m_pRowTimer->setInterval(kRowFlushMs);
    connect(m_pRowTimer, &QTimer::timeout, this, &CDemoDlg::FlushReportRows);
    QSettings profile;
    m_settings = ReadGestureSettings(profile);

    m_fAngle = 0.0f;
    m_nSlideX = 0;
    m_nOffsetY = 0;
    m_fScale = 1.0f;
    m_nOffsetX = 0;
    m_nGestureState = 0;
    m_nPoints = 0;
    for (int i = 0; i < kMaxPoints; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        m_ptLast[slot] = QPoint(kEmpty, kEmpty);
        m_ptCur[slot] = QPoint(kEmpty, kEmpty);
        m_PointInfo[slot] = PointInfo{i, kPointColours[slot], kEmpty, kEmpty};
    }

    LoadFirstPicture();

    m_pSetPage = new CDemoSetPage(*this);
    m_bRotating = false;
}

void CDemoDlg::OnDestroy() {
    // Deleted and set to null first, so that a later AddReportRow drops its row instead of
    // reaching a deleted panel.
    delete m_pSetPage;
    m_pSetPage = nullptr;
    m_readAhead.Clear();
    m_pSourceDib.reset();
    Show(std::nullopt);
    m_shownPart = QImage();
    m_shownSpare = QImage();
    PackedDib::ReleaseKeptBlocks();
    m_NextImage = QImage();
    // SetGestureSettings changes the copy in memory; the values reach the profile here.
    QSettings profile;
    WriteGestureSettings(profile, m_settings);
}

void CDemoDlg::OnPageActivate() {
    // Skipped while a flow holds the link: it would take the chip out of the flow's mode.
    if (const GateLease lease = TheLinkGate().Take()) {
        // The lease lives to the end of the enclosing if, so the link stays taken while
        // EnterWorkMode runs.
        if (CComm* comm = CurrentComm()) {
            ShowCommStatus(comm->EnterWorkMode());
        }
    }
    KV_Win7_Setting(g_LinkConf.nProtocol == kWin7Protocol ? 1 : 0);
    m_nGestureState = 0;
    if (m_pSetPage) {
        // A chip class other than 0 or 1 leaves the caption as it was.
        if (g_ChipClass == 1) {
            m_pSetPage->SetModeCaption(QStringLiteral("S-Cap Mode"));
        } else if (g_ChipClass == 0) {
            m_pSetPage->SetModeCaption(QStringLiteral("M-Cap Mode"));
        }
    }
    m_nSavedChipClass = g_ChipClass;
    m_pRowTimer->start();
}

void CDemoDlg::OnPageDeactivate() {
    // The timer stops before the last flush: waiting rows go out first, and rows added afterwards
    // go straight to the panel, so the order holds.
    m_pRowTimer->stop();
    FlushReportRows();
    // A class chosen with the panel's mode button holds only while this page is current.
    g_ChipClass = m_nSavedChipClass;
    // The blocks kept for the next gesture's steps are not needed elsewhere.
    PackedDib::ReleaseKeptBlocks();
}

void CDemoDlg::AddReportRow(QString gesture, QString frame) {
    if (m_pSetPage == nullptr) {
        return;
    }
    // Without a running timer nothing would flush the queue soon, so the row is added at once.
    if (m_pRowTimer != nullptr && m_pRowTimer->isActive()) {
        m_pendingRows.push_back({std::move(gesture), std::move(frame)});
        return;
    }
    m_pSetPage->AddGestureRow(gesture, frame);
}

void CDemoDlg::FlushReportRows() {
    if (m_pSetPage != nullptr && !m_pendingRows.empty()) {
        m_pSetPage->AddGestureRows(m_pendingRows);
    }
    // Cleared even without a panel, so rows do not pile up for one that is gone.
    m_pendingRows.clear();
}

void CDemoDlg::OnPageRefresh() {
    OnSize();
}

void CDemoDlg::resizeEvent(QResizeEvent* event) {
    CPageDlg::resizeEvent(event);
    OnSize();
}

void CDemoDlg::SetGestureSettings(const std::array<std::uint8_t, 8>& codes, std::int32_t nPanelStep,
                                  bool bSwitchPic, float fZoomStep, std::int32_t nRotationStep) {
    // The position in codes decides the gesture, so callers must keep this order; a swapped pair
    // would still compile.
    m_settings.m_nPanelLeftCode = codes[0];
    m_settings.m_nPanelRightCode = codes[1];
    m_settings.m_nPanelUpCode = codes[2];
    m_settings.m_nPanelDownCode = codes[3];
    m_settings.m_nZoomInCode = codes[4];
    m_settings.m_nZoomOutCode = codes[5];
    m_settings.m_nRotationLeftCode = codes[6];
    m_settings.m_nRotationRightCode = codes[7];
    m_settings.m_nPanelStep = nPanelStep;
    m_settings.m_bSwitchPic = bSwitchPic;
    m_settings.m_fZoomStep = fZoomStep;
    m_settings.m_nRotationStep = nRotationStep;
}

void CDemoDlg::InvalidatePicture() {
    // update() only schedules a paint, so several calls in a row normally end in one repaint.
    if (m_pArea != nullptr) {
        m_pArea->update();
    }
}

// Scales value by extent / divisor, multiplying first to keep precision: value 50, extent 800 and
// divisor 400 give 100. The division drops the fraction towards zero.
std::int32_t CDemoDlg::PanelScale(std::int64_t value, std::int64_t extent, std::uint32_t divisor) {
    // A panel record without a size leaves a pan unscaled rather than dividing by zero.
    const std::int64_t scaled = divisor == 0 ? value : value * extent / static_cast<std::int64_t>(divisor);
    // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a negative
    // pan.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, INT32_MIN, INT32_MAX));
}
