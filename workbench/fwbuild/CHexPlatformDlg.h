#pragma once

#include "fwbuild/BuildChipSettings.h"
#include "fwbuild/BuildWindowTabs.h"
#include "fwbuild/StatusReport.h"
#include "shell/CPageDlg.h"

#include <QTabBar>

#include <memory>
#include <vector>

// The tab strip of the firmware build window and the pages it switches (the window owns them):
// choosing a tab hides the page on show and shows that tab's page.
class CHexTabCtrl : public QTabBar {
    Q_OBJECT
public:
    explicit CHexTabCtrl(QWidget* parent);

    void AddPage(const QString& caption, CPageDlg* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPageDlg* Page(int index) const;
    int CurrentPage() const { return m_nCurPage; }
    // Selects the tab and shows its page, every other page hidden.
    void ShowPage(int index);
    // Ends the pages' windows (their OnDestroy runs), last tab first.
    void DestroyPages();

private:
    void OnTabChosen(int index);

    std::vector<CPageDlg*> m_pages;
    int m_nCurPage = 0;
};

// The firmware build window "Build Hex File": a window of its own with the tabs "Set Parameter"
// and "Build Hex File ". It keeps the chip settings its parameter page edits (BuildChipSettings,
// started from the profile's "ChipConf" values, which also replace the panel record's channel
// counts) and reports to the status line.
//
// The close box hides the pages, minimises the window and hides it; the window lives on with all
// its state until the main window is destroyed. The main window's command 1006 shows it again
// with the parameter page (ShowAgain). WM_PAGE_ACTIVATE shows the current page and
// WM_PAGE_DEACTIVATE hides it.
class CHexPlatformDlg : public CPageDlg {
    Q_OBJECT
public:
    explicit CHexPlatformDlg(StatusReport report = ShellStatusReport(),
                             std::vector<BuildWindowTab> tabs = BuildWindowTabs());
    ~CHexPlatformDlg() override;

    BuildChipSettings& Settings() { return m_settings; }
    const StatusReport& Report() const { return m_report; }
    CHexTabCtrl* TabCtrl() const { return m_tab; }

    void ShowAgain() override;

    static constexpr unsigned kTemplateId = 153;
    static constexpr int kParamPage = 0;

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    StatusReport m_report;
    std::vector<BuildWindowTab> m_tabs;
    BuildChipSettings m_settings;
    // Destroyed before the window's own children, the tab strip and page area among them.
    std::vector<std::unique_ptr<CPageDlg>> m_pages;
    CHexTabCtrl* m_tab = nullptr;
    QWidget* m_pageArea = nullptr;
};
