#pragma once

#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

// The tools page's "Calculate Edges" tab: the edge calculator's boxes and lists over
// CalculateEdges. The channel lists start at the panel's channel counts; a calculation fills the
// result boxes, or shows why it was refused and leaves them as they were.
class CToolsTabEdge : public CPageDlg {
    Q_OBJECT
public:
    CToolsTabEdge();

    QWidget* Control(int id) const { return m_controls.Get(id); }
    template <typename Widget>
    Widget* Control(int id) const {
        return m_controls.Get<Widget>(id);
    }

    // "Calculate".
    void OnCalculate();

protected:
    void OnInitDialog() override;

private:
    void BuildControls();

    ControlMap m_controls;
};
