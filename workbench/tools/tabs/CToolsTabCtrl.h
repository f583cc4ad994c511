#pragma once

#include "shell/CPageDlg.h"
#include "tools/tabs/ToolsTabPages.h"

#include <QWidget>

#include <array>
#include <memory>

class ClickTabBar;
class QTabBar;

// The tools page's tab control: a tab strip over three pages of its own ("FW Config", "Calculate
// Edges", "TRI File"). The page objects are made with the control; their windows are created by
// InitPages. One page is visible at a time; only a click on the strip switches it (a keyboard move
// of the selection leaves the visible page as it is).
class CToolsTabCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CToolsTabCtrl(QWidget* parent = nullptr);
    ~CToolsTabCtrl() override;

    // Inserts a tab item, text only, at position.
    void InsertItem(int position, const QString& text);
    // Creates the pages' windows from their templates as children of the control, shows the
    // first and hides the others, then lays them out.
    void InitPages();
    // Fits the pages below the tab items; the visible page stays visible.
    void LayoutPages();
    // Ends the pages' windows (each page's own end runs once).
    void DestroyPages();

    QTabBar* TabBar() const;
    CPageDlg* Page(unsigned index) const;
    // The index of the visible page.
    unsigned CurrentPage() const { return m_nCurPage; }
    unsigned PageCount() const { return m_nPageCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLButtonDown();
    void PlaceTabBar();

    std::array<std::unique_ptr<CPageDlg>, kToolsTabPageCount> m_pPages;
    unsigned m_nCurPage = 0;
    unsigned m_nPageCount = 0;
    std::array<unsigned, kToolsTabPageCount> m_templateIds{};
    ClickTabBar* m_pTabBar = nullptr;
};
