#pragma once

#include "shell/CPageDlg.h"

#include <QString>

class QWidget;

// Stand-ins for the pages and windows that are not part of this build yet. Each is registered
// under its real class name and template, takes the page messages its real class takes, and shows
// in its area that it is not available.

class CPlaceholderPage : public CPageDlg {
    Q_OBJECT
public:
    explicit CPlaceholderPage(const QString& className, QWidget* parent = nullptr);
    const QString& ClassName() const { return m_className; }

private:
    QString m_className;
};

// The registers page: on activation tells the bridge whether the USB panel protocol is in use,
// puts the chip into work mode and shows the result.
class CRegEditDlg : public CPlaceholderPage {
    Q_OBJECT
public:
    CRegEditDlg();

protected:
    void OnPageActivate() override;
};

// The tools page: on activation resumes the bridge's own reading (no USB panel access here).
class CToolsDlg : public CPlaceholderPage {
    Q_OBJECT
public:
    CToolsDlg();

protected:
    void OnPageActivate() override;
};

// The firmware build window (command 1006): a window of its own, "Build Hex File", whose tab
// page is shown on activation and hidden on deactivation.
class CHexPlatformDlg : public CPageDlg {
    Q_OBJECT
public:
    CHexPlatformDlg();
    // Shows the window again with the page of its first tab, restored from minimised.
    void ShowAgain();
    QWidget* CurrentTabPage() const { return m_pTabPage; }

protected:
    void OnInitDialog() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;

private:
    QWidget* m_pTabPage = nullptr;
};
