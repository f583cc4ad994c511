#pragma once

#include <QComboBox>

class ControlMap;
class QGridLayout;
class QWidget;

// A drop-down list of a configuration page: as wide as minimumLength characters and an icon,
// whatever it holds (QComboBox::AdjustToMinimumContentsLengthWithIcon), at most 20 entries open at
// once.
//
// Qt builds a list's popup (a list view in a frame, with its model hooked up) as soon as it is
// given a size policy. The pages hold a score of these lists, most of them on tabs not shown at
// first, and most never opened; so the list takes its policy when it is first opened, and until
// then reports the size hints Qt gives for that policy itself.
class ConfPageListBox : public QComboBox {
    Q_OBJECT
public:
    ConfPageListBox(int minimumLength, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

private:
    bool PolicyTaken() const;
    QSize LengthHint() const;
};

// A list with its caption to its left, kept in controls under id and placed in layout at
// (row, column) and (row, column + 1), shown or built hidden.
QComboBox* AddConfPageList(ControlMap& controls, QWidget* page, QGridLayout* layout, int id,
                           const char* caption, bool shown, int row, int column, int minimumLength);
