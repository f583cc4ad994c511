#pragma once

#include <QRect>
#include <QString>

#include <map>
#include <memory>

class CPageDlg;
class QWidget;

// What the page container needs of the window it lives in (the main window).
class PageContainerOwner {
public:
    virtual ~PageContainerOwner() = default;
    // The window the pages are children of.
    virtual QWidget* PageParent() = 0;
    virtual int GetTabCount() const = 0;
    virtual void AddTab(int index) = 0;
    // Marks the tab of index current and greys its toolbar button.
    virtual void SelectTab(int index) = 0;
    // The page area: left and right 2 pixels inside the top band, from its bottom to the top of the
    // status bar, in the owner's coordinates.
    virtual QRect PageArea() const = 0;
};

struct PageEntry {
    std::unique_ptr<CPageDlg> pPage;  // null until the page is first shown
    unsigned nTemplateId = 0;
    QString className;
};

// The main window's pages: one entry per page, numbered in the order added; a page's window is
// made the first time the page is shown (or at once when asked), every created page sits in the
// page area, and only the current one is visible. Sends no page message itself: the caller does.
class CPageContainer {
public:
    explicit CPageContainer(PageContainerOwner& owner);
    ~CPageContainer();
    CPageContainer(const CPageContainer&) = delete;
    CPageContainer& operator=(const CPageContainer&) = delete;

    // Adds the page of that class under the next index (the owner's tab count) with its tab.
    void AddPage(const QString& className, unsigned nTemplateId, bool bCreateNow);
    // Shows page index (making it on first use) and hides the others. Nothing when index is
    // already current or has no entry.
    void SelectPage(int index);
    // The current page; null when no page is current or it could not be made.
    CPageDlg* GetCurrentPage() const;
    int GetCurrentIndex() const { return m_nCurrent; }
    // The page of index, null when it has not been made.
    CPageDlg* GetPage(int index) const;
    QRect GetPageRect() const;
    // Moves every created page into the page area; the current one shown, the others hidden.
    void LayoutPages();
    // Posts WM_PAGE_REFRESH to every created page, current or hidden.
    void BroadcastRefresh();
    // Destroys every created page and empties the container.
    void RemoveAll();

private:
    void CreatePageWindow(PageEntry& entry);

    PageContainerOwner& m_owner;
    std::map<int, PageEntry> m_entries;
    int m_nCurrent = -1;
};
