#include "rawdata/ui/ConfPageList.h"

#include "shell/widgets/ControlMap.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

QComboBox* AddConfPageList(ControlMap& controls, QWidget* page, QGridLayout* layout, int id,
                           const char* caption, bool shown, int row, int column, int minimumLength) {
    auto* label = new QLabel(QString::fromLatin1(caption), page);
    auto* combo = controls.Add(id, new QComboBox(page));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumLength);
    combo->setMaxVisibleItems(20);
    layout->addWidget(label, row, column);
    layout->addWidget(combo, row, column + 1);
    label->setVisible(shown);
    combo->setVisible(shown);
    return combo;
}
