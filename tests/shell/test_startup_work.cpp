// Start-up work done beside the GUI thread gives what the GUI thread would have made itself, and a
// style class set on widgets not polished yet styles them at once.

#include "shell/AppPaths.h"
#include "shell/FileUtils.h"
#include "shell/MainDlgElements.h"
#include "shell/StartupWork.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

TEST(PictureLoads, EachPictureTakenIsTheOneTheGuiThreadWouldHaveRead) {
    const QString icon = AppResPath(QStringLiteral("tactilab.svg"));
    const QString exit = AppResPath(QStringLiteral("Exit.svg"));
    const QString points = AppResPath(QStringLiteral("Points.svg"));
    const QString missing = AppResPath(QStringLiteral("no-such-picture.svg"));
    PictureLoads loads({{icon, QSize(128, 128)}, {exit, QSize(72, 72)}, {missing, QSize(72, 72)}});

    const struct {
        const char* name;
        QString path;
        QSize size;
        bool readable;
    } cases[] = {
        {"asked for", icon, QSize(128, 128), true},
        {"asked for at another size", exit, QSize(36, 36), true},
        {"asked for, at its size", exit, QSize(72, 72), true},
        {"taken a second time", exit, QSize(72, 72), true},
        {"never asked for", points, QSize(72, 72), true},
        {"asked for, but no such file", missing, QSize(72, 72), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage taken = loads.Take(c.path, c.size);
        EXPECT_EQ(taken.isNull(), !c.readable);
        EXPECT_EQ(taken, ReadImageFile(c.path, c.size));
        if (c.readable) {
            EXPECT_EQ(taken.size(), c.size);
        }
    }
}

// The GUI thread lays text out while the database is built beside it; the text measures the same
// before the warm-up has ended and after.
TEST(FontDatabaseWarmUp, TextLaidOutMeanwhileMeasuresAsAfterIt) {
    const QString text = QStringLiteral("Tactilab V1.0.0   -- Configure Points Graph");
    int during = 0;
    {
        const FontDatabaseWarmUp warmUp;
        QLabel label(text);
        during = label.sizeHint().width();
    }
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
    QLabel label(text);
    EXPECT_EQ(label.sizeHint().width(), during);
    EXPECT_EQ(QFontMetrics(label.font()).horizontalAdvance(text),
              QFontMetrics(QApplication::font()).horizontalAdvance(text));
}

// A class rule that reaches a child: the child takes it when the class is set, before the tree was
// ever shown (and so polished), keeps it through its first show, and loses it when the class
// changes once shown.
TEST(StyleClass, AWidgetNeverPolishedTakesItsClassRulesAtOnceAndKeepsThemThroughItsShow) {
    QWidget top;
    top.setStyleSheet(
        QStringLiteral("QWidget[class=\"big\"] QLabel#caption { font-size: 23px; }"
                       "QWidget[class=\"small\"] QLabel#caption { font-size: 9px; }"));
    auto* cell = new QWidget(&top);
    auto* layout = new QVBoxLayout(cell);
    auto* caption = new QLabel(QStringLiteral("Points"), cell);
    caption->setObjectName(QStringLiteral("caption"));
    layout->addWidget(caption);
    ASSERT_FALSE(caption->testAttribute(Qt::WA_WState_Polished));

    SetStyleClass(cell, QStringLiteral("big"));
    EXPECT_EQ(caption->font().pixelSize(), 23) << "styled as soon as the class is set";
    EXPECT_EQ(StyleClass(cell), QStringLiteral("big"));

    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    EXPECT_EQ(caption->font().pixelSize(), 23) << "the show keeps the style";

    SetStyleClass(cell, QStringLiteral("small"));
    EXPECT_EQ(caption->font().pixelSize(), 9) << "a shown widget is restyled";
    SetStyleClass(cell, QStringLiteral("big"));
    EXPECT_EQ(caption->font().pixelSize(), 23);
}

}  // namespace
