// The configuration pages' drop-down lists: sized as a list with Qt's "minimum contents length with
// icon" policy is, in any font and with any entries, before and after they are first opened, and
// holding and showing their entries when opened, while their popup is built only then.

#include "rawdata/ui/ConfPageList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ListCase {
    const char* name;
    int minimumLength;
    int pointSize;  // 0: the application's font
    bool bold;
    std::vector<const char*> entries;
    int current;
};

const ListCase kListCases[] = {
    {"EmptyEightWide", 8, 0, false, {}, -1},
    {"NumbersEightWide", 8, 0, false, {"0", "1", "2", "3", "4", "5", "6", "7"}, 3},
    {"NumbersSixWide", 6, 0, false, {"1", "2", "3"}, 0},
    {"EntryLongerThanTheListIsWide", 6, 0, false, {"KR3x04 (self-capacitance)", "1"}, 0},
    {"LargeFont", 8, 16, false, {"0", "1"}, 1},
    {"SmallBoldFont", 6, 7, true, {"Chip", "Vol"}, 0},
};

class ConfPageListHints : public ::testing::TestWithParam<ListCase> {};

QStringList Entries(const ListCase& c) {
    QStringList entries;
    for (const char* e : c.entries) {
        entries << QString::fromLatin1(e);
    }
    return entries;
}

void Dress(QComboBox& list, const ListCase& c) {
    if (c.pointSize > 0) {
        QFont font = list.font();
        font.setPointSize(c.pointSize);
        font.setBold(c.bold);
        list.setFont(font);
    }
    list.addItems(Entries(c));
    list.setCurrentIndex(c.current);
}

TEST_P(ConfPageListHints, AListNeverOpenedIsSizedAsQtSizesItsPolicyAndStaysSoOnceOpened) {
    const ListCase& c = GetParam();
    QWidget page;
    auto* list = new ConfPageListBox(c.minimumLength, &page);
    Dress(*list, c);
    auto* reference = new QComboBox(&page);
    reference->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    reference->setMinimumContentsLength(c.minimumLength);
    reference->setMaxVisibleItems(20);
    Dress(*reference, c);

    EXPECT_EQ(list->sizeHint(), reference->sizeHint());
    EXPECT_EQ(list->minimumSizeHint(), reference->minimumSizeHint());

    page.show();
    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(list->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    EXPECT_EQ(list->sizeHint(), reference->sizeHint());
    EXPECT_EQ(list->minimumSizeHint(), reference->minimumSizeHint());
}

INSTANTIATE_TEST_SUITE_P(Lists, ConfPageListHints, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(ConfPageList, OpeningBuildsThePopupWithTheEntriesTheCurrentOneAndTwentyAtOnce) {
    QWidget page;
    auto* list = new ConfPageListBox(8, &page);
    QStringList entries;
    for (int i = 0; i < 30; ++i) {
        entries << QString::number(i);
    }
    list->addItems(entries);
    list->setCurrentIndex(7);
    page.show();
    // Shown, filled and chosen from, but not opened yet: no popup built (a change of font would
    // build it, as Qt does for any list).
    EXPECT_EQ(list->findChild<QAbstractItemView*>(), nullptr);

    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        shown << view->model()->index(row, 0).data().toString();
    }
    EXPECT_EQ(shown, entries);
    EXPECT_EQ(view->currentIndex().row(), 7);
    EXPECT_EQ(list->maxVisibleItems(), 20);
    list->hidePopup();
}

}  // namespace
