/*
 * Keeps the pages of a window in a map from tab index to entry and makes each page object as late
 * as possible. AddPage stores only a class name and template id; CreatePageWindow turns them into
 * a live page, for AddPage when asked and otherwise when SelectPage first reaches the entry.
 * RemoveAll hands each object back under the class name it was made from. An entry without a page
 * is normal, so each walk over the map tests pPage first.
 */
#include "shell/CPageContainer.h"

#include "shell/CPageDlg.h"
#include "shell/PageMessages.h"
#include "shell/PageRegistry.h"
#include "shell/ShellLog.h"

CPageContainer::CPageContainer(PageContainerOwner& owner) : m_owner(owner) {}

CPageContainer::~CPageContainer() {
    RemoveAll();
}

void CPageContainer::AddPage(const QString& className, unsigned nTemplateId, bool bCreateNow) {
    PageEntry entry{nullptr, nTemplateId, className};
    // Read before AddTab, which may raise the count: with two tabs present the new page gets index
    // 2.
    const int index = m_owner.GetTabCount();
    m_owner.AddTab(index);
    if (bCreateNow) {
        // The entry is not in the map yet, so GetPage(index) still gives null while the page's
        // OnInitDialog runs.
        CreatePageWindow(entry);
    }
    m_entries[index] = std::move(entry);
}

void CPageContainer::CreatePageWindow(PageEntry& entry) {
    if (entry.pPage) {
        return;
    }
    entry.pPage = CreatePageByName(entry.className);
    // pPage stays null after a failure, so selecting this page again later tries the creation once
    // more.
    if (!entry.pPage) {
        // The page area stays empty for this page; the rest of the window works on.
        qCWarning(lcShell).noquote() << "no page class" << entry.className;
        return;
    }
    entry.pPage->Create(entry.nTemplateId, m_owner.PageParent());
    // Set after Create, so the page area wins over a size the page chose in OnInitDialog.
    entry.pPage->setGeometry(GetPageRect());
    entry.pPage->raise();
}

void CPageContainer::SelectPage(int index) {
    if (index == m_nCurrent || m_entries.find(index) == m_entries.end()) {
        return;
    }
    for (auto& [i, entry] : m_entries) {
        if (i == index) {
            CreatePageWindow(entry);
            if (entry.pPage) {
                entry.pPage->show();
            }
        } else if (entry.pPage) {
            entry.pPage->hide();
        }
    }
    // Changed only after the loop: a page made there still sees the previous page as current
    // during its OnInitDialog.
    m_nCurrent = index;
    m_owner.SelectTab(index);
}

CPageDlg* CPageContainer::GetCurrentPage() const {
    return GetPage(m_nCurrent);
}

CPageDlg* CPageContainer::GetPage(int index) const {
    const auto it = m_entries.find(index);
    return it == m_entries.end() ? nullptr : it->second.pPage.get();
}

QRect CPageContainer::GetPageRect() const {
    return m_owner.PageArea();
}

void CPageContainer::LayoutPages() {
    const QRect rect = GetPageRect();
    for (auto& [i, entry] : m_entries) {
        if (!entry.pPage) {
            continue;
        }
        entry.pPage->setGeometry(rect);
        entry.pPage->setVisible(i == m_nCurrent);
    }
}

void CPageContainer::BroadcastRefresh() {
    for (auto& [i, entry] : m_entries) {
        if (entry.pPage) {
            PostPageMessage(entry.pPage.get(), WM_PAGE_REFRESH);
        }
    }
}

void CPageContainer::RemoveAll() {
    for (auto& [i, entry] : m_entries) {
        if (entry.pPage) {
            // Before the object is given up, so that OnDestroy still reaches the derived page's
            // override; from the base destructor it would not.
            entry.pPage->DestroyWindow();
            DestroyPageByName(entry.className, std::move(entry.pPage));
        }
    }
    m_entries.clear();
    m_nCurrent = -1;
}
