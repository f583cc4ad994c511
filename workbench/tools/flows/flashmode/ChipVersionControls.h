#pragma once

#include "tools/flows/flashmode/ChipVersion.h"
#include "tools/runtime/FlowSpec.h"

class CToolsDlg;

// The tools page's chip-version controls ("Chip Version:" 1104, the version list 1097, "Check Chip
// Version" 1101 and "Write Chip Version" 1102) as the version flows see them. The check and the
// write run as flows of their own on the page's worker, under the tools' hold on the link, so they
// never meet another operation on the bridge and never block the window; what they find reaches
// the controls on the GUI thread.
class ChipVersionControls final : public ChipVersionView {
public:
    explicit ChipVersionControls(CToolsDlg& page);

    // The flows the page posts for its two buttons (they live as long as the page).
    const FlowSpec& CheckFlow() const { return m_check; }
    const FlowSpec& WriteFlow() const { return m_write; }

    void ShowChipVersion(const ChipVersionReading& reading) override;
    int ChipVersionSelection(std::stop_token stop) override;
    void UncheckMainMemory() override;

private:
    CToolsDlg& m_page;
    FlowSpec m_check;
    FlowSpec m_write;
};
