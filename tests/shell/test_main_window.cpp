/*
 * Drives the whole main window through the fixture MainWindowTest and checks its toolbar, tabs,
 * pages, status bar, extra windows and help against exact expectations. The tests open a window,
 * find widgets by object name with element() and click them. What happens to the pages gathers in
 * log_, with whether reading was paused, so comparing a whole Log checks the order of calls and
 * that none came twice; a test clears it before a step it wants to see alone. Posted work needs
 * events to be handled, through processEvents() or waitUntil(), before its result is checked.
 */
#include "MainWindowTestSupport.h"

#include "shell/AppPaths.h"
#include "shell/CAboutDlg.h"
#include "shell/CommTable.h"
#include "shell/DesktopOpen.h"
#include "shell/FileUtils.h"
#include "shell/MainDlgElements.h"
#include "shell/MainDlgStyle.h"
#include "shell/MessageBox.h"
#include "shell/PageRegistry.h"
#include "shell/ShowStatus.h"
#include "shell/debug/CDebugDlg.h"
#include "shell/settings/CSettingDlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <thread>

using namespace std::chrono_literals;

namespace shelltest {
namespace {

// Gives a missing widget a name of its own, so a comparison fails with a readable value instead of
// reading through null.
QString styleClassOf(QWidget* w) {
    return w ? StyleClass(w) : QStringLiteral("<missing>");
}

QWidget* captionOf(QWidget* cell) {
    return cell ? cell->findChild<QLabel*>(QStringLiteral("caption")) : nullptr;
}

QWidget* pictureOf(QWidget* cell) {
    return cell ? cell->findChild<QLabel*>(QStringLiteral("picture")) : nullptr;
}

// Records the events that reach a widget past the application's filters.
class EventRecorder : public QObject {
public:
    std::vector<QEvent::Type> seen;
    // Filters on the application run before those on a widget, so an event that was swallowed
    // there does not get here. Returning false lets the recorded event go on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
            event->type() == QEvent::MouseButtonRelease) {
            seen.push_back(event->type());
        }
        return false;
    }
};

TEST_F(MainWindowTest, TheWindowShowsItsToolbarInOrderAndItsTitle) {
    openWindow();
    const struct {
        const char* id;
        const char* caption;
        const char* tooltip;
    } buttons[] = {
        {"toolbar_1000", "Configure", "TP Configure"},
        {"toolbar_1001", "Points", "Points"},
        {"toolbar_1002", "Graph", "Graph"},
        {"toolbar_1003", "Picture", "Picture"},
        {"toolbar_1004", "Registers", "Registers"},
        {"toolbar_1005", "Tools", "Tools"},
        {"toolbar_1007", "Debug", "Debug"},
        {"toolbar_1008", "Exit", "Exit"},
    };
    // Below zero so that a first button at x 0 still passes the check.
    int lastX = -1;
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        QWidget* cell = element(b.id);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(static_cast<QLabel*>(captionOf(cell))->text(), QLatin1String(b.caption));
        EXPECT_EQ(cell->toolTip(), QLatin1String(b.tooltip));
        EXPECT_FALSE(static_cast<QLabel*>(pictureOf(cell))->pixmap().isNull()) << "picture from res/";
        EXPECT_GT(cell->x(), lastX) << "left to right in the toolbar's order";
        lastX = cell->x();
        // A page's tab lies under its button, as wide as it.
        const int id = QString::fromLatin1(b.id).mid(8).toInt();
        if (id <= 1005) {
            // The named element sits inside the tab, so the tab's own place and width are its
            // parent's.
            const QWidget* tab =
                element(qPrintable(QStringLiteral("tabelem_%1").arg(id - 1000)))->parentWidget();
            EXPECT_EQ(tab->mapToGlobal(QPoint(0, 0)).x(), cell->mapToGlobal(QPoint(0, 0)).x());
            EXPECT_EQ(tab->width(), cell->width());
            EXPECT_GE(tab->mapToGlobal(QPoint(0, 0)).y(), cell->mapToGlobal(QPoint(0, cell->height())).y());
        }
    }
    // Command 1006 still works when sent to the window, as a later test does.
    EXPECT_EQ(element("toolbar_1006"), nullptr) << "command 1006 has no button";
    EXPECT_EQ(window_->GetTabCount(), 6);
    // Four numbers parted by dots, three spaces, then a build number of eight digits. The anchors
    // refuse anything before or after.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Tactilab V\d+\.\d+\.\d+   -- Build \d{8}$)"))
                    .match(window_->windowTitle())
                    .hasMatch())
        << window_->windowTitle().toStdString();
}

TEST_F(MainWindowTest, ConfigureIsCurrentAtStartAndClicksOnItOrOnNoButtonDoNothing) {
    openWindow();
    QWidget* configure = element("toolbar_1000");
    EXPECT_EQ(styleClassOf(configure), QStringLiteral("td_gray"));
    EXPECT_EQ(configure->property("bar").toInt(), 0);
    EXPECT_EQ(styleClassOf(element("tabelem_0")), QStringLiteral("tab_current"));
    EXPECT_EQ(styleClassOf(element("toolbar_1001")), QStringLiteral("td_normal"));
    ASSERT_NE(page(0), nullptr);
    EXPECT_TRUE(page(0)->isVisible());
    EXPECT_EQ(page(1), nullptr) << "pages other than the first are made on first display";

    QWidget* points = element("toolbar_1001");
    // The separator is hit two pixels left of the Points button, between it and Configure. The
    // point 1, 1 is in the Points cell but outside its caption and picture, so it shows that a
    // click has to land on one of these.
    const struct {
        const char* where;
        QWidget* target;
        QPoint pos;
    } clicks[] = {
        {"the disabled Configure caption", captionOf(configure), captionOf(configure)->rect().center()},
        {"the disabled Configure picture", pictureOf(configure), pictureOf(configure)->rect().center()},
        {"the separator", element("tbToolbar"), QPoint(points->x() - 2, points->y() + 30)},
        {"the margin of an enabled button's cell", points, QPoint(1, 1)},
        {"the status bar", element("statusBar"), QPoint(30, 10)},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        clickAt(c.target, c.pos);
        EXPECT_EQ(log_, Log{});
        EXPECT_EQ(window_->CurrentToolbarId(), 1000);
        EXPECT_EQ(window_->PageContainer()->GetCurrentIndex(), 0);
    }
    EXPECT_TRUE(clock_.delays().empty()) << "no switch, so no pause";
}

TEST_F(MainWindowTest, ThePointsButtonSwitchesPagesInOrderWithReadingPaused) {
    openWindow();
    const QRect configRect = page(0)->geometry();
    const std::int64_t before = clock_.nowMs();
    click(captionOf(element("toolbar_1001")));

    // The old page is deactivated before the new one is even made, and both ends of the switch
    // happen while reading is paused.
    EXPECT_EQ(log_, (Log{"deactivate CConfigDlg (paused)", "construct CPointsDlg", "init CPointsDlg",
                         "activate CPointsDlg (paused)"}));
    EXPECT_EQ(g_bReadEnable, 1) << "reading resumes after the switch";
    // The touch read thread waits for a touch, so the pause has no read to wait for: the switch
    // takes no time of its own.
    EXPECT_TRUE(clock_.delays().empty());
    EXPECT_EQ(clock_.nowMs() - before, 0);
    EXPECT_EQ(window_->CurrentToolbarId(), 1001);
    EXPECT_EQ(styleClassOf(element("toolbar_1001")), QStringLiteral("td_gray"));
    EXPECT_EQ(styleClassOf(element("toolbar_1000")), QStringLiteral("td_normal"));
    EXPECT_EQ(styleClassOf(element("tabelem_1")), QStringLiteral("tab_current"));
    EXPECT_EQ(styleClassOf(element("tabelem_0")), QStringLiteral("tab_normal"));
    EXPECT_TRUE(page(1)->isVisible());
    EXPECT_FALSE(page(0)->isVisible());
    EXPECT_EQ(page(1)->geometry(), configRect) << "in the same rectangle";
    EXPECT_EQ(page(2), nullptr);

    // Back to Configure through the picture: the page exists already and is not made again.
    log_.clear();
    click(pictureOf(element("toolbar_1000")));
    EXPECT_EQ(log_, (Log{"deactivate CPointsDlg (paused)", "activate CConfigDlg (paused)"}));
}

TEST_F(MainWindowTest, ATabClickSwitchesWithoutPauseAndLeavesTheToolbarChoice) {
    openWindow();
    auto* tab = static_cast<TabElement*>(element("tabelem_2"));
    ASSERT_NE(tab, nullptr);

    click(tab);  // not under the pointer yet ("tab_normal"): nothing
    EXPECT_EQ(log_, Log{});

    // A tab takes a click once the pointer has entered it, so the event is sent by hand; the click
    // before it had no effect.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(tab, &enter);
    EXPECT_EQ(styleClassOf(tab), QStringLiteral("tab_hover"));
    click(tab);
    // Unlike the toolbar's switch, this one leaves reading on, which the log shows as "(reading)"
    // at both ends.
    EXPECT_EQ(log_, (Log{"deactivate CConfigDlg (reading)", "construct CGraphDlg", "init CGraphDlg",
                         "activate CGraphDlg (reading)"}));
    EXPECT_TRUE(clock_.delays().empty());
    EXPECT_EQ(styleClassOf(tab), QStringLiteral("tab_current"));
    // The button of the page on show turns grey even though the click came from the tab, while the
    // toolbar's own choice stays.
    EXPECT_EQ(styleClassOf(element("toolbar_1002")), QStringLiteral("td_gray"));

    // The toolbar still takes Configure as the page on show: its button does nothing.
    log_.clear();
    click(captionOf(element("toolbar_1000")));
    EXPECT_EQ(log_, Log{});
    EXPECT_EQ(window_->PageContainer()->GetCurrentIndex(), 2);

    // The current tab ignores the pointer and clicks.
    QApplication::sendEvent(tab, &enter);
    click(tab);
    EXPECT_EQ(styleClassOf(tab), QStringLiteral("tab_current"));
    EXPECT_EQ(log_, Log{});

    QEvent leave(QEvent::Leave);
    auto* other = element("tabelem_3");
    QApplication::sendEvent(other, &enter);
    QApplication::sendEvent(other, &leave);
    EXPECT_EQ(styleClassOf(other), QStringLiteral("tab_normal"));
}

TEST_F(MainWindowTest, AResizeMovesEveryCreatedPageAndKeepsHiddenOnesHidden) {
    openWindow();
    click(captionOf(element("toolbar_1003")));
    ASSERT_NE(page(3), nullptr);

    for (const QSize size : {QSize(1200, 800), QSize(820, 500)}) {
        SCOPED_TRACE(size.width());
        window_->resize(size);
        QCoreApplication::processEvents();
        const QRect area = window_->PageArea();
        EXPECT_EQ(area.left(), 2);
        // QRect::right() is x + width - 1, so 1 is added to get the edge: at a width of 1200 the
        // area spans 2 to 1197 and ends at 1198.
        EXPECT_EQ(area.right() + 1, window_->width() - 2);
        EXPECT_EQ(area.top(), element("tbOnline")->geometry().bottom() + 1);
        EXPECT_EQ(area.bottom() + 1, element("statusBar")->y());
        // The hidden page gets the new rectangle too, so it is in place when it is next shown.
        EXPECT_EQ(page(0)->geometry(), area);
        EXPECT_EQ(page(3)->geometry(), area);
        EXPECT_FALSE(page(0)->isVisible());
        EXPECT_TRUE(page(3)->isVisible());
    }
}

// The window's layout places the band and the status bar one after the other; the page between
// them is resized once, where they end, not once for each of them on the way.
TEST_F(MainWindowTest, AWindowResizeResizesThePageOnceToItsNewPlace) {
    openWindow();
    class ResizeRecorder : public QObject {
    public:
        std::vector<QRect> placed;  // the page's rectangle at each of its resizes
        bool eventFilter(QObject* watched, QEvent* event) override {
            // By the time a resize event is delivered the widget already has its new geometry, so
            // geometry() gives the rectangle just set.
            if (event->type() == QEvent::Resize) {
                placed.push_back(static_cast<QWidget*>(watched)->geometry());
            }
            return false;
        }
    } recorder;
    page(0)->installEventFilter(&recorder);
    QCoreApplication::processEvents();
    for (const QSize size : {QSize(1200, 800), QSize(1000, 640), QSize(1100, 700)}) {
        SCOPED_TRACE(size.width());
        recorder.placed.clear();
        window_->resize(size);
        QCoreApplication::processEvents();
        // A vector of one element asks for two things: a single resize, and straight to the final
        // place. A stop on the way would add a second rectangle.
        EXPECT_EQ(recorder.placed, std::vector<QRect>{window_->PageArea()});
        EXPECT_EQ(page(0)->geometry(), window_->PageArea());
    }
}

// The tabs follow their buttons whenever the toolbar is laid out again: after a page switch (the
// buttons' styles change), a resize of the window, and a button that goes.
TEST_F(MainWindowTest, EachTabStaysUnderItsButtonThroughPageSwitchesAndResizes) {
    openWindow();
    // The parameter is the index of a tab to leave out, -1 for none. Events are handled first
    // because a new layout is posted, not done at once.
    const auto expectAligned = [this](int skipped) {
        QCoreApplication::processEvents();
        for (int index = 0; index < 6; ++index) {
            if (index == skipped) {
                continue;
            }
            SCOPED_TRACE(index);
            const QWidget* button = element(qPrintable(QStringLiteral("toolbar_%1").arg(1000 + index)));
            const QWidget* tab = element(qPrintable(QStringLiteral("tabelem_%1").arg(index)))->parentWidget();
            EXPECT_EQ(tab->mapToGlobal(QPoint(0, 0)).x(), button->mapToGlobal(QPoint(0, 0)).x());
            EXPECT_EQ(tab->width(), button->width());
        }
    };
    click(captionOf(element("toolbar_1004")));
    expectAligned(-1);
    window_->resize(1180, 700);
    expectAligned(-1);
    // A button that goes moves the ones after it, with no resize of the window: their tabs follow.
    const int tabAt = element("tabelem_5")->mapToGlobal(QPoint(0, 0)).x();
    element("toolbar_1001")->hide();
    // The hidden button is no longer laid out, so its old place says nothing about its tab.
    expectAligned(1);
    EXPECT_LT(element("tabelem_5")->mapToGlobal(QPoint(0, 0)).x(), tabAt)
        << "the tabs moved with their buttons";
}

// Each part of the chrome takes only its own rules, yet every widget in it looks as it did when the
// whole style sheet was set on all three parts: same palette, font, sizes and pixels, on the start
// page and once another page's button and tab took their classes.
TEST_F(MainWindowTest, TheChromesPartsTakingOnlyTheirOwnRulesLookAsUnderTheWholeStyleSheet) {
    openWindow();
    struct Look {
        QWidget* widget;
        QPalette palette;
        QFont font;
        QSize size, sizeHint, minimumSizeHint;
        QMargins margins;
        QImage pixels;
    };
    QWidget* const parts[] = {element("tbOnline"), element("content"), element("statusBar")};
    for (QWidget* part : parts) {
        ASSERT_NE(part, nullptr);
    }
    const auto looks = [&parts] {
        QCoreApplication::processEvents();
        std::vector<Look> all;
        for (QWidget* part : parts) {
            QList<QWidget*> widgets = part->findChildren<QWidget*>();
            // findChildren() gives the descendants alone, so the part itself is put in front.
            widgets.prepend(part);
            for (QWidget* w : widgets) {
                all.push_back({w, w->palette(), w->font(), w->size(), w->sizeHint(), w->minimumSizeHint(),
                               w->contentsMargins(), w->grab().toImage()});
            }
        }
        return all;
    };
    const MainDlgStyleSheets style = MainDlgStyle(GetAppShortDir() + QStringLiteral("/res"));
    // The three sheets joined stand for the single one that would be set on all parts.
    const QString whole = style.topBand + style.content + style.statusBar;
    const auto compareWithWhole = [&] {
        // Taken before a sheet is replaced. Both passes walk the widgets in the same order, so
        // entry i should be the same widget in both, which the pointers check.
        const std::vector<Look> own = looks();
        for (QWidget* part : parts) {
            part->setStyleSheet(whole);
        }
        const std::vector<Look> underWhole = looks();
        // The sizes must agree before the lists are read side by side. An ASSERT here leaves the
        // lambda, not the test.
        ASSERT_EQ(own.size(), underWhole.size());
        ASSERT_GT(own.size(), 30u) << "the toolbar's cells, the tabs, the links and the status bar";
        for (std::size_t i = 0; i < own.size(); ++i) {
            const Look& a = own[i];
            const Look& b = underWhole[i];
            SCOPED_TRACE(qPrintable(a.widget->objectName() + QLatin1Char(' ') +
                                    QString::fromLatin1(a.widget->metaObject()->className())));
            ASSERT_EQ(a.widget, b.widget);
            EXPECT_TRUE(a.palette == b.palette);
            EXPECT_EQ(a.font.toString(), b.font.toString());
            EXPECT_EQ(a.size, b.size);
            EXPECT_EQ(a.sizeHint, b.sizeHint);
            EXPECT_EQ(a.minimumSizeHint, b.minimumSizeHint);
            EXPECT_EQ(a.margins, b.margins);
            EXPECT_TRUE(a.pixels == b.pixels);
        }
        // Puts the parts' own sheets back, so that the second call again starts from them.
        parts[0]->setStyleSheet(style.topBand);
        parts[1]->setStyleSheet(style.content);
        parts[2]->setStyleSheet(style.statusBar);
    };
    {
        SCOPED_TRACE("start page");
        compareWithWhole();
    }
    // The click changes style classes, so rules that depend on a class are compared in a second
    // state.
    click(captionOf(element("toolbar_1004")));
    {
        SCOPED_TRACE("Registers page");
        compareWithWhole();
    }
}

// The page area's backdrop and the status bar cover the background picture, so the repaints of a
// live page never paint the picture below it.
TEST_F(MainWindowTest, ARepaintInThePageAreaLeavesTheBackgroundPictureAlone) {
    openWindow();
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    QWidget* background = window_->findChild<QWidget*>(QStringLiteral("bkd"));
    ASSERT_NE(background, nullptr);
    background->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;

    // A posted repaint and a direct one of part of the page, as both kinds could reach the widgets
    // below.
    page(0)->update();
    page(0)->repaint(QRect(10, 10, 200, 100));
    element("statusBar")->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // Proves that the counter hears the background's paints, without which the zero above would
    // mean little.
    window_->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1) << "a resize shows more of it";
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxCloseAlikeWithEachPageDeactivatedOnce) {
    const struct {
        const char* how;
        std::function<void()> close;
    } ways[] = {
        {"Exit button", [this] { click(captionOf(element("toolbar_1008"))); }},
        {"close box", [this] { window_->close(); }},
    };
    std::vector<Log> logs;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way gets a window of its own, brought to the same state: Points on show, Configure
        // made but hidden, the debug window open.
        openWindow();
        click(captionOf(element("toolbar_1001")));
        window_->OnToolbarCommand(1007);
        log_.clear();

        way.close();
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(window_->PageContainer(), nullptr);
        // This and the command after it run against a window whose pages are gone; the log is
        // copied after them, so a line they caused would fail the comparison.
        window_->close();  // a second close finds nothing more to do
        window_->OnToolbarCommand(1002);
        logs.push_back(log_);
        window_.reset();
    }
    // The page on show is deactivated, the hidden one is not. Then the pages go in index order,
    // destroy before delete, and no line belongs to the debug window.
    const Log expected{"deactivate CPointsDlg (reading)", "destroy CConfigDlg", "delete CConfigDlg",
                       "destroy CPointsDlg", "delete CPointsDlg"};
    EXPECT_EQ(logs[0], expected);
    EXPECT_EQ(logs[1], expected);
}

TEST_F(MainWindowTest, TheStatusBarIsRedAndBoldForErrorsAndGreenOtherwise) {
    openWindow();
    auto* text = static_cast<QLabel*>(element("sbTxt"));
    ASSERT_NE(text, nullptr);
    // Seven no-break spaces stand before each message and are part of the label's text.
    const QString indent(7, QChar(0x00A0));
    // Level 1 is the error look; 0 and 2 both take the normal one. ShowCommStatus() supplies its
    // own words: 9 gives the error "No Device!", 0 the normal "Comm OK.".
    const struct {
        const char* what;
        std::function<void()> show;
        QString text;
        QColor colour;
        bool bold;
    } cases[] = {
        {"error", [] { ShowStatus(1, "No Device"); }, indent + "No Device", QColor(0xff, 0, 0), true},
        {"normal", [] { ShowStatus(0, "Device connect"); }, indent + "Device connect", QColor(0, 0xff, 0),
         false},
        {"any other level", [] { ShowStatus(2, "Level two"); }, indent + "Level two", QColor(0, 0xff, 0),
         false},
        {"status 9", [] { ShowCommStatus(9); }, indent + "No Device!", QColor(0xff, 0, 0), true},
        {"status 0", [] { ShowCommStatus(0); }, indent + "Comm OK.", QColor(0, 0xff, 0), false},
        {"markup stays text", [] { ShowStatus(1, "<b>file</b>"); }, indent + "<b>file</b>",
         QColor(0xff, 0, 0), true},
        {"from another thread", [] { std::thread([] { ShowStatus(1, "Wait Response Timeout!"); }).join(); },
         indent + "Wait Response Timeout!", QColor(0xff, 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        // Widgets may be changed from the GUI thread alone, so a message from another thread
        // arrives later and the check has to wait for it.
        ASSERT_TRUE(waitUntil([&] { return text->text() == c.text; })) << text->text().toStdString();
        // Palette and font from a style sheet take effect when the widget is polished, so this
        // comes before they are read.
        text->ensurePolished();
        EXPECT_EQ(text->palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(text->font().bold(), c.bold);
        // Plain text is what keeps "<b>file</b>" as typed; a label left to guess would show a bold
        // word.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
    }
}

TEST_F(MainWindowTest, RightButtonPressesAndDragsNeverReachTheChromeButReachAPage) {
    openWindow();
    QWidget* caption = captionOf(element("toolbar_1001"));
    EventRecorder recorder;
    caption->installEventFilter(&recorder);

    QTest::mousePress(caption, Qt::RightButton, Qt::NoModifier, caption->rect().center());
    QTest::mouseRelease(caption, Qt::RightButton, Qt::NoModifier, caption->rect().center());
    QTest::mouseDClick(caption, Qt::RightButton, Qt::NoModifier, caption->rect().center());
    for (QEvent::Type type : recorder.seen) {
        EXPECT_EQ(type, QEvent::MouseButtonRelease) << "only right releases pass";
    }
    EXPECT_EQ(log_, Log{}) << "no right button opens a page";

    // No button changes in this event while the left one is held, which is how Qt describes a
    // drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(5, 5), caption->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Called directly to see the answer: true means that the message goes no further.
    EXPECT_TRUE(window_->PreTranslateMessage(caption, &drag)) << "a drag in the chrome is swallowed";

    QTest::mousePress(page(0), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(log_, Log{"right press CConfigDlg"}) << "pages keep their own right button";
    caption->removeEventFilter(&recorder);
}

TEST_F(MainWindowTest, ARefreshToTheWindowReachesEveryCreatedPageOnce) {
    openWindow();
    // Two pages exist now, Configure hidden and Graph on show, and both are due a refresh.
    click(captionOf(element("toolbar_1002")));
    log_.clear();
    PostPageMessage(window_.get(), WM_PAGE_REFRESH);
    EXPECT_EQ(log_, Log{}) << "posted, not sent";
    ASSERT_TRUE(waitUntil([&] { return log_.size() >= 2; }));
    // Waiting ends at two lines; handling what is left lets a surplus refresh add a third and fail
    // the check.
    QCoreApplication::processEvents();
    // The order in which the pages get the refresh is left open.
    std::sort(log_.begin(), log_.end());
    EXPECT_EQ(log_, (Log{"refresh CConfigDlg", "refresh CGraphDlg"}));
}

TEST_F(MainWindowTest, TheDebugAndFirmwareBuildWindowsAreMadeOnFirstUseAndShownAgain) {
    openWindow();
    EXPECT_EQ(window_->DebugDlg(), nullptr);
    click(captionOf(element("toolbar_1007")));
    ASSERT_NE(window_->DebugDlg(), nullptr);
    QWidget* debug = window_->DebugDlg();
    EXPECT_TRUE(debug->isVisible());
    EXPECT_TRUE(debug->isWindow());
    EXPECT_EQ(debug->windowTitle(), QStringLiteral("Debug"));
    // Where no window manager places it, it opens in the page area, clear of the toolbar.
    const QRect page(window_->mapToGlobal(window_->PageArea().topLeft()), window_->PageArea().size());
    EXPECT_TRUE(page.contains(debug->geometry().topLeft())) << "top left in the page area";
    EXPECT_GE(debug->geometry().top(),
              element("tbToolbar")->mapToGlobal(QPoint(0, 0)).y() + element("tbToolbar")->height());
    // Escape closes it as its close box does: hidden, logging paused.
    auto* debugDlg = qobject_cast<CDebugDlg*>(window_->DebugDlg());
    ASSERT_NE(debugDlg, nullptr);
    // The key goes to the text field inside, so the window must catch Escape even when a child has
    // the focus.
    QTest::keyClick(debugDlg->LogEdit(), Qt::Key_Escape);
    EXPECT_FALSE(debug->isVisible());
    EXPECT_TRUE(debugDlg->IsPaused());
    click(captionOf(element("toolbar_1007")));
    EXPECT_EQ(window_->DebugDlg(), debug) << "the same window again";
    EXPECT_TRUE(debug->isVisible());
    EXPECT_FALSE(debugDlg->IsPaused());

    EXPECT_EQ(window_->HexPlatformDlg(), nullptr);
    // There is no button for this command, so it is sent straight to the window.
    window_->OnToolbarCommand(1006);
    auto* build = qobject_cast<SideWindow*>(window_->HexPlatformDlg());
    ASSERT_NE(build, nullptr);
    EXPECT_TRUE(build->isVisible());
    EXPECT_TRUE(build->isWindow());
    EXPECT_EQ(build->TemplateId(), 153u);
    // Counts the times after the first, so it is 0 now and 1 after the hide and second command.
    EXPECT_EQ(build->shownAgain, 0);
    build->hide();
    window_->OnToolbarCommand(1006);
    EXPECT_EQ(window_->HexPlatformDlg(), build) << "the same window again";
    EXPECT_EQ(build->shownAgain, 1);
    EXPECT_TRUE(build->isVisible());
    EXPECT_EQ(log_, Log{}) << "neither window goes through the page registry";
}

TEST_F(MainWindowTest, HelpOpensTheHelpFileOfTheStartFolderAboutShowsTheVersionSettingRunsTheSettings) {
    openWindow();
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    const QString helpFile = start.path() + QStringLiteral("/res/TACTILAB_HELP.CHM");
    ASSERT_TRUE(QDir().mkpath(start.path() + QStringLiteral("/res")));
    // An empty file will do, as it is looked for and not read here; the temporary QFile closes it
    // at once.
    QFile(helpFile).open(QIODevice::WriteOnly);
    UrlRecorder urls;
    // File addresses go to the recorder, so no real viewer starts. It is taken out right after the
    // click because urls is a local object.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    g_strCurDir = start.path();
    click(element("kithelp"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl::fromLocalFile(helpFile)});

    QString title;
    QString text;
    // The timer is set before the click, which does not return while the modal dialog is open. It
    // fires inside the dialog's own event loop, reads the texts and closes the dialog. If no
    // dialog came up, the texts would stay empty and the checks below would fail.
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            title = about->windowTitle();
            text = about->findChild<QLabel*>(QStringLiteral("aboutText"))->text();
            about->accept();
        }
    });
    click(element("divAbout"));
    EXPECT_EQ(title, QStringLiteral("About Tactilab"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tactilab V"))) << text.toStdString();

    bool settingShown = false;
    // Works as for the About dialog: the flag is set from inside the modal loop, and close() ends
    // that loop so that the click returns.
    QTimer::singleShot(0, [&] {
        if (auto* setting = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget())) {
            settingShown = setting->isVisible();
            setting->close();
        }
    });
    click(element("divSetting"));
    EXPECT_TRUE(settingShown) << "Setting runs the settings dialog modally";
    EXPECT_EQ(log_, Log{});
}

// A help file that is missing, or that the desktop has no program for, is named in a message box
// instead of leaving a line on standard error only.
TEST_F(MainWindowTest, HelpSaysWhenTheHelpFileCouldNotBeOpened) {
    openWindow();
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    g_strCurDir = start.path();
    const QString helpFile = start.path() + QStringLiteral("/res/TACTILAB_HELP.CHM");
    // The rows share one folder and the file made for the second stays for the third, so the row
    // without a file has to come first.
    const struct {
        const char* name;
        bool fileThere;
        bool desktopTakesIt;
        QString message;  // empty: none
    } rows[] = {
        {"no help file", false, true,
         QStringLiteral("The help file %1 could not be opened: there is no such file.").arg(helpFile)},
        {"the desktop opens nothing", true, false,
         QStringLiteral("The help file %1 could not be opened: the desktop has no program that opened it.")
             .arg(helpFile)},
        {"opened", true, true, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fileThere) {
            ASSERT_TRUE(QDir().mkpath(start.path() + QStringLiteral("/res")));
            QFile(helpFile).open(QIODevice::WriteOnly);
        }
        std::vector<MessageBoxRequest> boxes;
        // Answers Ok at once, so no real box waits for a user, and hands back the earlier handler
        // to be restored.
        const MessageBoxHandler previousBoxes = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return QMessageBox::Ok;
        });
        QList<QUrl> asked;
        const DesktopOpener previousOpener = SetDesktopOpener([&](const QUrl& url) {
            asked.append(url);
            return row.desktopTakesIt;
        });
        click(element("kithelp"));
        // Both are put back before the checks, because a failed ASSERT leaves the test and the
        // handlers refer to locals of this loop.
        SetDesktopOpener(previousOpener);
        SetMessageBoxHandler(previousBoxes);

        // Without a file the desktop is not asked at all, whatever it would answer.
        EXPECT_EQ(asked, row.fileThere ? QList<QUrl>{QUrl::fromLocalFile(helpFile)} : QList<QUrl>{});
        if (row.message.isEmpty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.toStdString(), row.message.toStdString());
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Tactilab"));
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(boxes[0].parent, window_.get());
        }
    }
}

}  // namespace
}  // namespace shelltest
