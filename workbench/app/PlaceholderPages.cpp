#include "app/PlaceholderPages.h"

#include "core/LinkGate.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CommTable.h"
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

PlaceholderPage::PlaceholderPage(const QString& className, QWidget* parent)
    : CPageDlg(parent), m_className(className) {
    fill(this, className);
}

PlaceholderRegEditPage::PlaceholderRegEditPage() : PlaceholderPage(QStringLiteral("CRegEditDlg")) {}

void PlaceholderRegEditPage::OnPageActivate() {
    KV_Win7_Setting(g_LinkConf.nProtocol == kWin7Protocol ? 1 : 0);
    // Skipped while a flow holds the link: it would take the chip out of the flow's mode.
    if (const GateLease lease = TheLinkGate().Take()) {
        if (CComm* comm = CurrentComm()) {
            ShowCommStatus(comm->EnterWorkMode());
        }
    }
}

PlaceholderToolsPage::PlaceholderToolsPage() : PlaceholderPage(QStringLiteral("CToolsDlg")) {}

void PlaceholderToolsPage::OnPageActivate() {
    KV_Win7_Setting(0);
}
