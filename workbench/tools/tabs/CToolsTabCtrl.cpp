/*
 * Pairs a clickable tab strip with a fixed set of page dialogs and shows the page whose tab was
 * clicked. The constructor makes the page objects, InitPages must then create their windows before
 * clicks have an effect, and DestroyPages ends the windows while the array keeps the objects.
 * Clicks and layout go by m_nCurPage, which can differ from the strip's own selection.
 */
#include "tools/tabs/CToolsTabCtrl.h"

#include "shell/widgets/ClickTabBar.h"
#include "shell/widgets/TabPagesLayout.h"

#include <QResizeEvent>

CToolsTabCtrl::CToolsTabCtrl(QWidget* parent) : QWidget(parent), m_pTabBar(new ClickTabBar(this)) {
    m_pTabBar->setExpanding(false);
    const std::array<ToolsTabPage, kToolsTabPageCount> pages = ToolsTabPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        m_pPages[i] = pages[i].create();
        m_templateIds[i] = pages[i].templateId;
    }
    m_nPageCount = static_cast<unsigned>(m_pPages.size());
    connect(m_pTabBar, &ClickTabBar::TabClicked, this, [this] { OnLButtonDown(); });
}

CToolsTabCtrl::~CToolsTabCtrl() {
    DestroyPages();
}

void CToolsTabCtrl::InsertItem(int position, const QString& text) {
    m_pTabBar->insertTab(position, text);
    // A new tab can change the strip's size hint, so the strip is placed again.
    PlaceTabBar();
}

void CToolsTabCtrl::InitPages() {
    m_nCurPage = 0;
    for (unsigned i = 0; i < m_nPageCount; ++i) {
        m_pPages[i]->Create(m_templateIds[i], this);
        m_pPages[i]->setVisible(i == 0);
    }
    LayoutPages();
}

void CToolsTabCtrl::LayoutPages() {
    std::array<QWidget*, kToolsTabPageCount> pages{};
    for (unsigned i = 0; i < m_nPageCount; ++i) {
        // A page without a window becomes a null entry, which keeps the indexes in step with the
        // tabs.
        pages[i] = m_pPages[i] && m_pPages[i]->IsCreated() ? m_pPages[i].get() : nullptr;
    }
    LayoutTabPages(*this, *m_pTabBar, pages, static_cast<int>(m_nCurPage));
}

void CToolsTabCtrl::DestroyPages() {
    for (const std::unique_ptr<CPageDlg>& page : m_pPages) {
        if (page) {
            page->DestroyWindow();
        }
    }
}

QTabBar* CToolsTabCtrl::TabBar() const {
    return m_pTabBar;
}

CPageDlg* CToolsTabCtrl::Page(unsigned index) const {
    return index < m_nPageCount ? m_pPages[index].get() : nullptr;
}

void CToolsTabCtrl::OnLButtonDown() {
    const int selection = m_pTabBar->currentIndex();
    // Ignores an empty selection (-1), a tab beyond the last page (index 3 with three pages), the
    // page already shown, and clicks while the current page has no window.
    if (selection < 0 || static_cast<unsigned>(selection) >= m_nPageCount ||
        static_cast<unsigned>(selection) == m_nCurPage || !m_pPages[m_nCurPage]->IsCreated()) {
        return;
    }
    m_pPages[m_nCurPage]->hide();
    m_nCurPage = static_cast<unsigned>(selection);
    m_pPages[m_nCurPage]->show();
    m_pPages[m_nCurPage]->setFocus();
}

void CToolsTabCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceTabBar();
}

void CToolsTabCtrl::PlaceTabBar() {
    m_pTabBar->setGeometry(0, 0, width(), m_pTabBar->sizeHint().height());
}
