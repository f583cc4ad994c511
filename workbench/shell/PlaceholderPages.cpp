/*
 * Fills the place of pages that have no content with a centred notice, while keeping the side
 * effects their activation has on the bridge and the chip. The two placeholder pages act only on
 * activation. The build window instead shows and hides an inner tab page, which exists only once
 * OnInitDialog has run.
 */
#include "shell/PlaceholderPages.h"

#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/Records.h"
#include "shell/ShowStatus.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* makeNotice(const QString& className, QWidget* parent) {
    auto* label =
        new QLabel(QStringLiteral("%1\n\nThis page is not available in this build.").arg(className), parent);
    label->setObjectName(QStringLiteral("placeholderNotice"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void fill(QWidget* widget, const QString& className) {
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(makeNotice(className, widget));
}

}  // namespace

CPlaceholderPage::CPlaceholderPage(const QString& className, QWidget* parent)
    : CPageDlg(parent), m_className(className) {
    fill(this, className);
}

CRegEditDlg::CRegEditDlg() : CPlaceholderPage(QStringLiteral("CRegEditDlg")) {}

void CRegEditDlg::OnPageActivate() {
    constexpr std::uint8_t kUsbPanelProtocol = 4;
    // Passes 1 for protocol 4 and 0 for any other, before the chip is asked to enter work mode.
    KV_Win7_Setting(g_LinkConf.nProtocol == kUsbPanelProtocol ? 1 : 0);
    if (CComm* comm = CurrentComm()) {
        ShowCommStatus(comm->EnterWorkMode());
    }
}

CToolsDlg::CToolsDlg() : CPlaceholderPage(QStringLiteral("CToolsDlg")) {}

void CToolsDlg::OnPageActivate() {
    KV_Win7_Setting(0);
}

CHexPlatformDlg::CHexPlatformDlg() = default;

void CHexPlatformDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Build Hex File"));
    // This replaces the whole flag set, leaving out a maximise button. Qt hides a widget whose
    // flags change, so a call on a visible window would need another show().
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    m_pTabPage = new QWidget(this);
    fill(m_pTabPage, QStringLiteral("CHexPlatformDlg"));
    layout->addWidget(m_pTabPage);
}

void CHexPlatformDlg::ShowAgain() {
    show();
    // A page hidden by OnPageDeactivate stays hidden when its parent is shown, so it needs its own
    // show().
    if (m_pTabPage) {
        m_pTabPage->show();
    }
    // show() alone leaves a minimised window minimised.
    showNormal();
}

void CHexPlatformDlg::OnPageActivate() {
    if (m_pTabPage) {
        m_pTabPage->show();
    }
}

void CHexPlatformDlg::OnPageDeactivate() {
    if (m_pTabPage) {
        m_pTabPage->hide();
    }
}
