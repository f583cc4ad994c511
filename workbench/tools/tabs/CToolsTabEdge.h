#pragma once

#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

#include <array>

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
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    // Places the columns in the page for the font in use: each column's labels as wide as its widest
    // text, its fields at one x beside them, clear of the etched lines, its rows spread over the
    // page's height.
    void LayOut();

    ControlMap m_controls;
    QWidget* m_pTopLine = nullptr;
    std::array<QWidget*, 2> m_pColumnLines{};
};
