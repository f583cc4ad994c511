#include "tools/tabs/CToolsTabEdge.h"

#include "core/Records.h"
#include "shell/MessageBox.h"
#include "tools/tabs/EdgeCalculator.h"
#include "tools/tabs/EdgePageTemplate.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace edgepage;

namespace {

// Fills a channel list and selects count (no selection when the list has no such entry).
void fillChannels(QComboBox* list, std::uint32_t count) {
    for (int n = kFewestChannels; n <= kMostChannels; ++n) {
        list->addItem(QString::number(n));
    }
    const auto index = static_cast<long long>(count) - kFewestChannels;
    list->setCurrentIndex(index >= 0 && index < list->count() ? static_cast<int>(index) : -1);
}

}  // namespace

CToolsTabEdge::CToolsTabEdge() = default;

void CToolsTabEdge::BuildControls() {
    controls::BuildControls(EdgePageControls(), this, m_controls);
}

void CToolsTabEdge::OnInitDialog() {
    BuildControls();
    fillChannels(Control<QComboBox>(IDC_TX_NUM), g_PanelConf.nTxNum);
    fillChannels(Control<QComboBox>(IDC_RX_NUM), g_PanelConf.nRxNum);
    connect(Control<QPushButton>(IDC_CALCULATE), &QPushButton::clicked, this, [this] { OnCalculate(); });
}

void CToolsTabEdge::OnCalculate() {
    const auto text = [this](int id) { return Control<QLineEdit>(id)->text(); };
    EdgeInput input;
    input.pitchX = text(IDC_PITCH_X);
    input.pitchY = text(IDC_PITCH_Y);
    input.marginX = text(IDC_MARGIN_X);
    input.marginY = text(IDC_MARGIN_Y);
    input.resolutionX = text(IDC_RESOLUTION_X);
    input.resolutionY = text(IDC_RESOLUTION_Y);
    // A list without a selection counts as index -1, as a list reads then.
    input.nx = Control<QComboBox>(IDC_RX_NUM)->currentIndex() + kFewestChannels;
    input.ny = Control<QComboBox>(IDC_TX_NUM)->currentIndex() + kFewestChannels;

    const EdgeOutcome outcome = CalculateEdges(input);
    if (!outcome.results) {
        ShowMessageBox(this, outcome.error, QStringLiteral("Error"), QMessageBox::Critical);
        return;
    }
    const std::array<QString, 8> texts = EdgeResultTexts(*outcome.results);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Control<QLineEdit>(kResultBoxes[i])->setText(texts[i]);
    }
}
