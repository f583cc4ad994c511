// A style class set on widgets not polished yet styles them at once, and once more when it changes.

#include "shell/MainDlgElements.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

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
