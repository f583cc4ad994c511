#pragma once

#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"
#include "tools/flows/fwconfig/FwConfigFlows.h"
#include "tools/runtime/FlowSpec.h"

#include <memory>

class FwConfReporter;
class ToolWorker;

// The tools page's "FW Config" tab: the chip's flash configuration block read ("Get") and written
// back with the ticked fields changed ("Set"). Get and Set run on the page's own worker under the
// hold on the link, so the window stays responsive; both buttons are disabled until the run ends.
// Set checks the page's values before anything is read from the chip.
class CToolsTabFWConf : public CPageDlg {
    Q_OBJECT
public:
    CToolsTabFWConf();
    ~CToolsTabFWConf() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }
    template <typename Widget>
    Widget* Control(int id) const {
        return m_controls.Get<Widget>(id);
    }

    void OnSet();
    void OnGet();
    void OnChipTypeChange();

    // A Get or Set is queued or running.
    bool Busy() const { return m_bBusy; }

    // GUI thread: the fields of a block read, into the page's controls (checked fields only when
    // they pair).
    void ShowFields(const fwconfig::Fields& fields);
    // GUI thread: the worker finished a run.
    void OnFlowEnded();

protected:
    void OnInitDialog() override;
    void OnDestroy() override;

private:
    void BuildControls();
    fwconfig::Chip SelectedChip() const;
    fwconfig::Edits ReadEdits() const;
    void Post(const FlowSpec& flow);

    ControlMap m_controls;
    std::unique_ptr<FwConfReporter> m_pReporter;
    std::unique_ptr<ToolWorker> m_pWorker;
    FlowSpec m_getFlow;
    FlowSpec m_setFlow;
    // What the posted run works on: written on the GUI thread before posting, read by the worker;
    // one run at a time (the buttons stay disabled until it ends).
    fwconfig::Chip m_jobChip = fwconfig::Chip::KR3x04;
    fwconfig::Changes m_jobChanges;
    bool m_bBusy = false;
};
