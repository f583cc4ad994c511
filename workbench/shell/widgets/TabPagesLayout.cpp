/*
 * Stacks the non-null pages in one rectangle below the tab row and shows only the one at
 * shownPage; an index outside the span hides them all.
 */
#include "shell/widgets/TabPagesLayout.h"

#include <QTabBar>
#include <QWidget>

#include <algorithm>

void LayoutTabPages(const QWidget& tabControl, const QTabBar& tabs, std::span<QWidget* const> pages,
                    int shownPage) {
    QRect item = tabs.count() > 0 ? tabs.tabRect(0) : QRect(0, 0, 0, tabs.height());
    item.translate(tabs.mapTo(&tabControl, QPoint(0, 0)));
    const QRect client = tabControl.rect();
    const int x = item.left();
    const int y = item.bottom() + 1;
    // With x = 2 and a client 300 wide the width is 297, columns 2 to 298, so one stays free at
    // the right; a control too small gives zero, not a negative size.
    const QRect place(x, y, std::max(0, client.width() - x - 1), std::max(0, client.height() - y - 1));

    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        QWidget* page = pages[static_cast<std::size_t>(i)];
        if (page == nullptr) {
            continue;
        }
        page->setGeometry(place);
        if (i == shownPage) {
            page->raise();
            page->show();
        } else {
            page->hide();
        }
    }
}
