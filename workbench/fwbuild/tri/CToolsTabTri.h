#pragma once

#include "fwbuild/tri/TriConverter.h"
#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

// The tools page's "TRI File" tab: turns a firmware image (binary, or Intel HEX) into a tester
// vector file for the chip, direction and mode chosen. The controls over a TriConverter, which
// does the work; the page shows its state and passes on the controls' values.
class CToolsTabTri : public CPageDlg {
    Q_OBJECT
public:
    explicit CToolsTabTri(TriConverterSetup setup = {});
    ~CToolsTabTri() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }
    template <typename Widget>
    Widget* Control(int id) const {
        return m_controls.Get<Widget>(id);
    }
    TriConverter& Converter() { return m_converter; }

    // "...".
    void OnBrowse();
    // "Start" / "Stop Converting".
    void OnStartStop();
    // The chip list's selection changed.
    void OnSelchangeIcType();

protected:
    void OnInitDialog() override;
    // Stops a conversion under way and waits for its worker.
    void OnDestroy() override;

private:
    void BuildControls();
    void ShowState();

    ControlMap m_controls;
    TriConverter m_converter;
};
