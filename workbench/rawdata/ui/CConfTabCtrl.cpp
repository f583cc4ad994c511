/*
 * Keeps a strip of tabs above a stack of pages and shows one page at a time. A click ends in
 * OnLButtonDown, which swaps the visible page, while a change of the strip's selection is only
 * passed on as SelChange. Pages come ready-made through InitPages or SetPage, or are made by Page
 * from a stored maker on first need; each of these ways ends in LayoutPages, which places them by
 * m_nCurPage.
 */
#include "rawdata/ui/CConfTabCtrl.h"

#include "shell/widgets/ClickTabBar.h"
#include "shell/widgets/PaintBands.h"
#include "shell/widgets/TabPagesLayout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

#include <span>

CConfTabCtrl::CConfTabCtrl(QWidget* parent) : QWidget(parent) {
    auto* tabs = new ClickTabBar(this);
    m_pTabBar = tabs;
    m_pTabBar->setExpanding(false);
    connect(tabs, &ClickTabBar::TabClicked, this, &CConfTabCtrl::OnLButtonDown);
    connect(m_pTabBar, &QTabBar::currentChanged, this, &CConfTabCtrl::SelChange);
}

void CConfTabCtrl::InsertItem(const QString& text) {
    m_pTabBar->addTab(text);
    PlaceTabBar();
}

void CConfTabCtrl::InitPages(const std::array<QWidget*, kPageCount>& pages) {
    m_nCurPage = 0;
    for (int i = 0; i < kPageCount; ++i) {
        m_pPages[static_cast<std::size_t>(i)] = pages[static_cast<std::size_t>(i)];
        if (QWidget* page = pages[static_cast<std::size_t>(i)]) {
            page->setParent(this);
            page->setVisible(i == 0);
        }
    }
    LayoutPages();
}

void CConfTabCtrl::SetPage(int index, QWidget* page) {
    if (page == nullptr || index < 0 || index >= m_nPageCount) {
        return;
    }
    // The maker is dropped so that it cannot fill a slot that now has a page. The slot takes the
    // new page before the old one is deleted, so m_pPages holds no dead pointer in between.
    m_pageMakers[static_cast<std::size_t>(index)] = nullptr;
    QWidget*& slot = m_pPages[static_cast<std::size_t>(index)];
    QWidget* old = slot;
    slot = page;
    page->setParent(this);
    delete old;
    LayoutPages();
}

void CConfTabCtrl::LayoutPages() {
    LayoutTabPages(*this, *m_pTabBar, std::span<QWidget* const>(m_pPages.data(), m_nPageCount), m_nCurPage);
}

void CConfTabCtrl::SetPageMaker(int index, PageMaker make) {
    if (index < 0 || index >= m_nPageCount || m_pPages[static_cast<std::size_t>(index)] != nullptr) {
        return;
    }
    m_pageMakers[static_cast<std::size_t>(index)] = std::move(make);
}

QWidget* CConfTabCtrl::Page(int index) {
    if (index < 0 || index >= m_nPageCount) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(index);
    if (m_pPages[i] == nullptr && m_pageMakers[i]) {
        // The maker leaves its slot before it runs: a call of Page for the same index from inside
        // make() gets null instead of a second page, and a maker that returns null is not tried
        // again.
        const PageMaker make = std::move(m_pageMakers[i]);
        m_pageMakers[i] = nullptr;
        if (QWidget* page = make()) {
            page->setParent(this);
            m_pPages[i] = page;
            LayoutPages();
        }
    }
    return m_pPages[i];
}

void CConfTabCtrl::OnLButtonDown() {
    const int selection = m_pTabBar->currentIndex();
    if (selection < 0 || selection >= m_nPageCount || selection == m_nCurPage) {
        return;
    }
    if (QWidget* shown = Page(m_nCurPage)) {
        shown->hide();
    }
    // The index changes before Page is called, because a page made there is laid out at once by
    // m_nCurPage.
    m_nCurPage = selection;
    if (QWidget* page = Page(m_nCurPage)) {
        page->raise();
        page->show();
        page->setFocus();
    }
    if (m_factoryEntry) {
        m_factoryEntry();
    }
}

void CConfTabCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceTabBar();
    LayoutPages();
}

void CConfTabCtrl::paintEvent(QPaintEvent* event) {
    // The frame around the pages, as a tab widget draws it.
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // QRect::bottom() is y + height - 1, so a strip 24 high gives top 24; the frame then starts at
    // 23 and overlaps the strip's last row.
    const int top = m_pTabBar->geometry().bottom() + 1;
    frame.rect = QRect(0, top - 1, width(), height() - top + 1);
    frame.tabBarSize = m_pTabBar->size();
    // The page's grid covers part of the frame, so the region painted is rarely one rectangle.
    PaintInClipRects(painter, event->region(), [&](QPainter& p) {
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
    });
}

void CConfTabCtrl::PlaceTabBar() {
    m_pTabBar->setGeometry(0, 0, width(), m_pTabBar->sizeHint().height());
}
