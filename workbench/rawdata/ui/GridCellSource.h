#pragma once

#include "rawdata/model/CellColours.h"

#include <QString>
#include <QStringList>

namespace rawdata {

// What a grid asks its owner for each cell it shows, and tells it when the operator has finished
// editing one. Rows count from 0 below the title row; column 0 is the grid's title column.
class GridCellSource {
public:
    virtual ~GridCellSource() = default;

    virtual QString Text(int column, int row) const = 0;
    virtual CellColours Colours(int column, int row) const = 0;
    // Text and colours at once (what a repaint asks); a source may answer it in one go.
    virtual void Cell(int column, int row, QString& text, CellColours& colours) const {
        text = Text(column, row);
        colours = Colours(column, row);
    }
    // Texts as wide as the widest the column can show: its largest figures (of either sign) and its
    // longest row titles. The grid makes the column wide enough for each of them; a text shown
    // that is wider still widens it when it shows.
    virtual QStringList WidestTexts(int /*column*/) const { return {}; }
    // Whether the cell takes an edit at all.
    virtual bool Editable(int /*column*/, int /*row*/) const { return false; }
    // The operator finished editing the cell with this text.
    virtual void EndEdit(int /*column*/, int /*row*/, const QString& /*text*/) {}
};

}  // namespace rawdata
