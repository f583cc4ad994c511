/*
 * Connects the version flows on the worker with the page's widgets: the two flow specs run
 * CheckChipVersion and SetChipVersion with this object as their view, and the flows call back into
 * it. Updates are posted without waiting, while the selection is fetched by a send that a stop can
 * end.
 */
#include "tools/flows/flashmode/ChipVersionControls.h"

#include "shell/CrossThreadSend.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolsDlgTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <memory>

using namespace toolsdlg;

// Both flows capture this, so the object must stay at its address for as long as either can run.
ChipVersionControls::ChipVersionControls(CToolsDlg& page)
    : m_page(page),
      m_check{0, "chip version read in flash mode",
              [this](FlowContext& ctx) { CheckChipVersion(ctx, *this); }, RepeatRule::BoxesShown, true},
      m_write{0, "chip version write in flash mode", [this](FlowContext& ctx) { SetChipVersion(ctx, *this); },
              RepeatRule::BoxesShown, true} {}

void ChipVersionControls::ShowChipVersion(const ChipVersionReading& reading) {
    CToolsDlg* page = &m_page;
    PostAcrossThreads(page, [page, reading] {
        page->Control<QLabel>(IDC_CHIP_VERSION)->setText(reading.text);
        // Without an index the list keeps the selection it had.
        if (reading.index) {
            page->Control<QComboBox>(IDC_CHIP_VERSION_LIST)->setCurrentIndex(*reading.index);
        }
    });
}

int ChipVersionControls::ChipVersionSelection(std::stop_token stop) {
    // Shared with the lambda, so the result stays alive for it even if this call has already given
    // up waiting.
    auto selection = std::make_shared<int>(-1);
    CToolsDlg* page = &m_page;
    const SendOutcome outcome = SendAcrossThreads(
        page,
        [page, selection] { *selection = page->Control<QComboBox>(IDC_CHIP_VERSION_LIST)->currentIndex(); },
        std::move(stop));
    return outcome == SendOutcome::Done ? *selection : -1;
}

void ChipVersionControls::UncheckMainMemory() {
    CToolsDlg* page = &m_page;
    PostAcrossThreads(page, [page] { page->Control<QCheckBox>(IDC_MAIN_MEMORY)->setChecked(false); });
}
