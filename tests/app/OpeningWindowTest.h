#pragma once

// The program's own window, with every page the app registers, opened at the size it opens at on a
// desktop. The offscreen platform's screen (800 x 800) fits a new window into itself, so the size
// is set again once the window shows.

#include "MainWindowTestSupport.h"

#include "app/WorkbenchPages.h"
#include "shell/AppPaths.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace shelltest {

// The part of w's rect (in its own coordinates) that shows: cut by every widget it lies in, up to
// its window.
inline QRect ShownPart(const QWidget* w) {
    QRect shown = w->rect();
    QPoint origin;  // w's top left in the coordinates of the parent looked at
    for (const QWidget* p = w; !p->isWindow() && p->parentWidget() != nullptr; p = p->parentWidget()) {
        origin += p->pos();
        shown &= p->parentWidget()->rect().translated(-origin);
    }
    return shown;
}

class OpeningWindowTest : public MainWindowTest {
public:
    static constexpr QSize kOpeningSize{1032, 660};
    static constexpr int kConfigPage = 1000;
    static constexpr int kPointsPage = 1001;
    static constexpr int kGraphPage = 1002;
    static constexpr int kPicturePage = 1003;
    static constexpr int kToolsPage = 1005;
    static constexpr int kBuildWindow = 1006;

protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(startDir_.isValid());
        g_strCurDir = startDir_.path();
        window_ = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        window_->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->resize(kOpeningSize);
        QApplication::processEvents();
        ASSERT_EQ(window_->size(), kOpeningSize);
    }
    void TearDown() override {
        window_.reset();
        g_strCurDir.clear();
        MainWindowTest::TearDown();
    }

private:
    QTemporaryDir startDir_;
};

}  // namespace shelltest
