#pragma once

#include "fwbuild/ParamPageModel.h"
#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

#include <map>

class QComboBox;
class QGroupBox;
class TrimGridView;

// The "Set Parameter" page of the firmware build window: a thin view over ParamPageModel. Its
// lists act only when an entry is chosen from them; text typed into an editable list's field
// changes nothing. The trim grids ask the model for their cells.
//
// The "Set Function:" frame (FunctionGroup) is where the function-block diagram goes.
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

    static constexpr unsigned kTemplateId = 154;

protected:
    // Page start: the controls, the trims read from the chip, then the lists, grids and the file.
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Shows what the model holds now; a list keeps what the operator typed unless the model
    // changed it.
    void Sync();

    struct Shown {
        std::vector<std::string> items;
        int selected = -2;
        std::string editText;
        bool enabled = true;
    };

    ParamPageModel m_model;
    ControlMap m_controls;
    std::map<int, Shown> m_shown;
};
