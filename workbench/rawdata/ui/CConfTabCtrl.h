#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QTabBar;

// The configuration window's tab control (1202): a tab strip over the pages "【M-Cap_Config】",
// "【M-Cap_Application】" and "【S-Cap_Config】". One page is visible at a time, and only a click on
// the strip switches it: a keyboard move of the selection changes the selection (and so the chip
// class, through the window) but leaves the visible page. A click that switches the page puts the
// chip into factory mode (FactoryEntry); a click on the visible page's tab does nothing.
//
// The control owns its pages (they are its children).
class CConfTabCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 3;

    explicit CConfTabCtrl(QWidget* parent = nullptr);

    // Inserts a tab item, text only, at the end.
    void InsertItem(const QString& text);
    // Takes the page windows (the control becomes their parent): the first is shown, the others
    // hidden, then they are laid out. The shown index becomes 0.
    void InitPages(const std::array<QWidget*, kPageCount>& pages);
    // Puts page in place of the item's page (which is deleted, or never made); it is shown when its
    // item's page is the visible one.
    void SetPage(int index, QWidget* page);
    // An item whose page is made the first time it is asked for (Page, and so the click that shows
    // it), rather than with the control: make returns it, for the control to take as its page.
    using PageMaker = std::function<QWidget*()>;
    void SetPageMaker(int index, PageMaker make);
    // Fits the pages below the tab items; the visible page stays the visible one (the layout the
    // tools page's tab controls share, shell/widgets/TabPagesLayout.h).
    void LayoutPages();

    QTabBar* TabBar() const { return m_pTabBar; }
    // The item's page; one left to its maker is made now.
    QWidget* Page(int index);
    // The index of the visible page.
    int CurrentPage() const { return m_nCurPage; }
    int PageCount() const { return m_nPageCount; }

    // What a click that switched the page does with the chip (its result is not looked at).
    void SetFactoryEntry(std::function<void()> enter) { m_factoryEntry = std::move(enter); }

    // After the strip has handled a click: the selected tab's page becomes the visible one when it
    // is not already.
    void OnLButtonDown();

signals:
    // The selection of the strip changed (by a click or the keyboard); -1 for none.
    void SelChange(int item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceTabBar();

    std::array<QWidget*, kPageCount> m_pPages{};
    std::array<PageMaker, kPageCount> m_pageMakers{};
    int m_nCurPage = 0;
    int m_nPageCount = kPageCount;
    QTabBar* m_pTabBar = nullptr;
    std::function<void()> m_factoryEntry;
};
