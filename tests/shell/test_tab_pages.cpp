// The shared tab-page layout and the tab strip that tells a click from a keyboard move.

#include "shell/widgets/ClickTabBar.h"
#include "shell/widgets/TabPagesLayout.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <array>

namespace {

// Gives each test a shown 400 by 300 parent with a three-tab strip across its top and three pages.
// The strip and pages are children of `control`, which deletes them, and `control` must stay
// declared first because the other initializers take its address.
struct TabHost {
    QWidget control;
    ClickTabBar* tabs = new ClickTabBar(&control);
    std::array<QWidget*, 3> pages{new QWidget(&control), new QWidget(&control), new QWidget(&control)};

    TabHost() {
        tabs->setExpanding(false);
        for (const char* text : {"【One】", "【Two】", "【Three】"}) {
            tabs->addTab(QString::fromUtf8(text));
        }
        control.resize(400, 300);
        tabs->setGeometry(0, 0, 400, tabs->sizeHint().height());
        // A child's isVisible() stays false until its parent is shown, so the visibility checks
        // depend on this.
        control.show();
    }
};

TEST(TabPagesLayout, EveryPageTakesTheAreaBelowTheFirstItemAndOnlyTheShownPageIsVisible) {
    for (const int shown : {0, 1, 2}) {
        SCOPED_TRACE(shown);
        TabHost host;
        const QRect item = host.tabs->tabRect(0).translated(host.tabs->pos());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: an item with left 0
        // and bottom 23 gives (0, 24, 399, 275).
        const QRect expected(item.left(), item.bottom() + 1, 400 - item.left() - 1,
                             300 - (item.bottom() + 1) - 1);

        LayoutTabPages(host.control, *host.tabs, host.pages, shown);

        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(host.pages[i]->geometry(), expected) << i;
            EXPECT_EQ(host.pages[i]->isVisible(), i == shown) << i;
        }
    }
}

TEST(TabPagesLayout, APageThatIsNotThereIsSkipped) {
    TabHost host;
    const std::array<QWidget*, 3> pages{host.pages[0], nullptr, host.pages[2]};
    // The shown index is the null entry, so both real pages must end up hidden.
    LayoutTabPages(host.control, *host.tabs, pages, 1);
    EXPECT_FALSE(host.pages[0]->isVisible());
    EXPECT_FALSE(host.pages[2]->isVisible());
}

TEST(ClickTabBar, AClickIsToldAfterTheSelectionMovedAKeyboardMoveIsNot) {
    TabHost host;
    int selectionWhenTold = -1;
    // Reads the index while the signal is being emitted, which proves the selection had already
    // moved by then.
    QObject::connect(host.tabs, &ClickTabBar::TabClicked,
                     [&] { selectionWhenTold = host.tabs->currentIndex(); });
    QSignalSpy told(host.tabs, &ClickTabBar::TabClicked);

    QTest::mouseClick(host.tabs, Qt::LeftButton, {}, host.tabs->tabRect(2).center());
    EXPECT_GE(told.count(), 1);
    EXPECT_EQ(selectionWhenTold, 2);

    told.clear();
    // Left moves the selection from 2 to 1 without the signal.
    QTest::keyClick(host.tabs, Qt::Key_Left);
    EXPECT_EQ(host.tabs->currentIndex(), 1);
    EXPECT_EQ(told.count(), 0);

    QTest::mouseClick(host.tabs, Qt::RightButton, {}, host.tabs->tabRect(0).center());
    EXPECT_EQ(told.count(), 0);
}

}  // namespace
