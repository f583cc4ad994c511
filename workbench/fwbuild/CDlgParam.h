#pragma once

#include "fwbuild/FunctionDiagram.h"
#include "fwbuild/ParamPageModel.h"
#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

#include <QPointer>

#include <map>

class CPanelPage;
class QComboBox;
class QGroupBox;
class TrimGridView;

// The "Set Parameter" page of the firmware build window: a thin view over ParamPageModel. Its
// lists act only when an entry is chosen from them; text typed into an editable list's field
// changes nothing. The trim grids ask the model for their cells.
//
// In the "Set Function:" frame (FunctionGroup) it draws the function diagram (FunctionDiagram) and
// passes it the pointer. A completed click on a block runs the block's routine at once, on the GUI
// thread: it shows the block's sub-function controls and sets the Enable/Disable radios. The
// "TP Order" block opens the pin-order editor (CPanelPage) as a window of its own above the build
// window, and the page stays usable meanwhile: its routine ends, unchecking both radios, when the
// editor closes, and a block clicked while the editor is open is selected but runs no routine.
class CDlgParam : public CPageDlg {
    Q_OBJECT
public:
    CDlgParam(BuildChipSettings& window, ConfHexFile file, StatusReport report);
    ~CDlgParam() override;

    ParamPageModel& Model() { return m_model; }
    QWidget* GetDlgItem(int id) const { return m_controls.Get(id); }
    QComboBox* Combo(int id) const;
    TrimGridView* Grid(int id) const;
    QGroupBox* FunctionGroup() const;
    FunctionDiagram& Diagram() { return m_diagram; }
    // The pin-order editor while it is open, else null.
    CPanelPage* PinOrderEditor() const;

    static constexpr unsigned kTemplateId = 154;

protected:
    // Page start: the controls, the trims read from the chip, then the lists, grids and the file.
    void OnInitDialog() override;
    // Closes the pin-order editor, without its question.
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    PixelRect DiagramFrame() const;
    void Apply(const FunctionDiagram::PointerResult& result);
    // The routine of the block the last click selected.
    void RunPendingBlock();
    void RunPinOrder();
    void ShowSubFunctions(const fnblocks::SubFunctions& controls);
    void SetRadios(RadioCheck radios);
    // Shows what the model holds now; a list keeps what the operator typed unless the model
    // changed it.
    void Sync();

    struct Shown {
        std::vector<std::string> items;
        int selected = -2;
        std::string editText;
        bool enabled = true;
    };

    ConfHexFile m_file;
    StatusReport m_report;
    ParamPageModel m_model;
    FunctionDiagram m_diagram;
    QPointer<CPanelPage> m_pinOrder;
    ControlMap m_controls;
    std::map<int, Shown> m_shown;
};
