#include "rawdata/ui/ConfPageList.h"

#include "shell/widgets/ControlMap.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

namespace {

constexpr QComboBox::SizeAdjustPolicy kPolicy = QComboBox::AdjustToMinimumContentsLengthWithIcon;
constexpr int kMaxVisibleEntries = 20;

}  // namespace

ConfPageListBox::ConfPageListBox(int minimumLength, QWidget* parent) : QComboBox(parent) {
    // Neither builds the popup while the list keeps Qt's own policy.
    setMinimumContentsLength(minimumLength);
    setMaxVisibleItems(kMaxVisibleEntries);
}

bool ConfPageListBox::PolicyTaken() const {
    return sizeAdjustPolicy() == kPolicy;
}

// What Qt reckons for the policy: the length in "X"s and the icon's room, the font's height or
// the icon's, with the style's frame and arrow around it. Under that policy the entries play no
// part, so the hint is the same with any entries and for both hints.
QSize ConfPageListBox::LengthHint() const {
    const QFontMetrics& metrics = fontMetrics();
    const QSize icon = iconSize();
    QSize hint(minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4,
               std::max(static_cast<int>(std::ceil(QFontMetricsF(metrics).height())), 14) + 2);
    if (!placeholderText().isEmpty()) {
        hint.setWidth(std::max(hint.width(), metrics.boundingRect(placeholderText()).width()));
    }
    hint.setHeight(std::max(hint.height(), icon.height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, hint, this);
}

QSize ConfPageListBox::sizeHint() const {
    return PolicyTaken() ? QComboBox::sizeHint() : LengthHint();
}

QSize ConfPageListBox::minimumSizeHint() const {
    return PolicyTaken() ? QComboBox::minimumSizeHint() : LengthHint();
}

void ConfPageListBox::showPopup() {
    if (!PolicyTaken()) {
        setSizeAdjustPolicy(kPolicy);
    }
    QComboBox::showPopup();
}

QComboBox* AddConfPageList(ControlMap& controls, QWidget* page, QGridLayout* layout, int id,
                           const char* caption, bool shown, int row, int column, int minimumLength) {
    auto* label = new QLabel(QString::fromLatin1(caption), page);
    auto* combo = controls.Add(id, new ConfPageListBox(minimumLength, page));
    layout->addWidget(label, row, column);
    layout->addWidget(combo, row, column + 1);
    label->setVisible(shown);
    combo->setVisible(shown);
    return combo;
}
