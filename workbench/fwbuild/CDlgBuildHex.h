#pragma once

#include "fwbuild/BuildHexLauncher.h"
#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

class QLabel;
class QPushButton;

// The "Build Hex File " page of the firmware build window: "Build" asks where the HEX file is to be
// saved, then runs the outside firmware build (BuildHexLauncher, configured by BuildHexSettings)
// while the window stays usable, and says how it ended: "运行成功！" only once the checked HEX
// file is saved. While it runs, Cancel ends it. The edit box under the heading stays empty.
class CDlgBuildHex : public CPageDlg {
    Q_OBJECT
public:
    CDlgBuildHex();
    ~CDlgBuildHex() override;

    // The click of "Build" (button 1174).
    void BuildHexFile();

    QWidget* GetDlgItem(int id) const { return m_controls.Get(id); }
    QPushButton* CancelButton() const { return m_pCancel; }
    BuildHexLauncher& Launcher() { return m_launcher; }

    static constexpr unsigned kTemplateId = 156;
    static constexpr int IDC_BUILD = 1174;
    static constexpr int IDC_DEFINES = 1076;

protected:
    void OnInitDialog() override;
    // A build still running is ended with everything it started.
    void OnDestroy() override;

private:
    void BuildControls();
    void OnBuildFinished(const BuildHexOutcome& outcome);
    void ShowRunning(bool running);

    ControlMap m_controls;
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pState = nullptr;
    BuildHexLauncher m_launcher;
    BuildHexSettings m_settings;
    QString m_destination;
};
