/*
 * Paints from back to front: the chip and its pins, the panel text and frame, the dotted lines
 * with their target boxes, and last the dragged label, so that it lies over everything else.
 * Positions come from the layout and the free or placed state from the model, matched by the
 * number each pin box and panel line carries. Neither is changed, and the painter gets its own
 * state back at the end.
 */
#include "fwbuild/PinOrderPainter.h"

#include "fwbuild/PinOrderLayout.h"
#include "fwbuild/PinOrderModel.h"
#include "fwbuild/PixelGeometryQt.h"

#include <QFont>
#include <QPainter>

using namespace pinorder;

namespace {

QFont Font(std::string_view face, int height) {
    // The faces are what the panel makers' tool asks for; where they are not installed the font
    // system picks a sans serif of the same size.
    QFont font(QString::fromLatin1(face.data(), static_cast<qsizetype>(face.size())));
    font.setStyleHint(QFont::SansSerif);
    // Set in pixels, not points, so the text keeps the layout's scale whatever the screen's
    // resolution.
    font.setPixelSize(height);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The rectangle's outline on its outermost pixels, filled with the current brush.
void DrawBox(QPainter& painter, const PixelRect& r) {
    // A one-pixel outline covers one pixel more than the width given to drawRect. With left 10 and
    // right 30 the width passed is 19, which paints columns 10 to 29 and leaves 30 outside.
    painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void DrawCentred(QPainter& painter, const PixelRect& r, const QString& text) {
    painter.drawText(ToQRect(r), Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Text whose top left corner is at the point.
void DrawAt(QPainter& painter, PixelPoint at, const QString& text) {
    // The empty rectangle serves only as an anchor; TextDontClip lets the text run beyond it.
    painter.drawText(QRectF(at.x, at.y, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// The line is drawn before its box, whose fill then hides the part beneath it. The pen is set on
// each call because the texts of the previous line changed it.
void DrawPanelLine(QPainter& painter, const PanelLine& line, const PinSlot& target, const std::string& name,
                   const QPen& dotted) {
    painter.setPen(dotted);
    painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
    DrawBox(painter, line.target);
    const bool occupied = !target.free;
    if (occupied) {
        painter.setPen(ToQColor(kFreeColour));
        DrawCentred(painter, line.target, Text(target.label));
    }
    painter.setPen(ToQColor(occupied ? kPlacedColour : kFreeColour));
    DrawAt(painter, line.labelAt, Text(name));
}

}  // namespace

void PaintPinOrder(QPainter& painter, const PinOrderLayout& layout, const PinOrderModel& model,
                   std::string_view chipVer) {
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    const QPen defaultPen(Qt::black, 0);
    painter.setPen(defaultPen);
    painter.setBrush(Qt::white);

    DrawBox(painter, layout.chip);
    painter.setFont(Font(kChipFontFace, kChipFontHeight));
    painter.setPen(ToQColor(kChipTextColour));
    DrawCentred(painter, layout.chip, Text(ChipLabel(chipVer)));

    painter.setFont(Font(kPinFontFace, layout.pinFontHeight));
    for (bool tx : {true, false}) {
        for (const PinBox& box : tx ? layout.txPins : layout.rxPins) {
            painter.setPen(defaultPen);
            DrawBox(painter, box.rect);
            const PinSlot& pin = tx ? model.TxPin(box.number) : model.RxPin(box.number);
            painter.setPen(ToQColor(pin.free ? kFreeColour : kPlacedColour));
            // Deflating by one pixel keeps the label inside the outline just drawn.
            DrawCentred(painter, box.rect.Deflated(1), Text(PinLabel(tx, box.number)));
        }
    }

    painter.setPen(ToQColor(kFreeColour));
    DrawAt(painter, layout.panelLabelAt, Text(std::string(kPanelText)));
    QPen frame(Qt::black, kFramePenWidth);
    // Qt's default bevel join would cut off the corners of a thick frame.
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    // This also fills the panel with the white brush, so the rows and columns must come after it.
    painter.drawRect(ToQRect(layout.panelFrame));

    QPen dotted(ToQColor(kGridColour), 0, Qt::DotLine);
    for (const PanelLine& row : layout.rows) {
        DrawPanelLine(painter, row, model.TxTarget(row.number), RowLabel(row.number), dotted);
    }
    for (const PanelLine& column : layout.columns) {
        DrawPanelLine(painter, column, model.RxTarget(column.number), ColumnLabel(column.number), dotted);
    }

    if (model.Dragging()) {
        painter.setPen(ToQColor(kFreeColour));
        const PixelPoint at = model.DragPoint();
        // With the pointer at (100, 80) the text's top left corner is at (95, 75).
        DrawAt(painter, {at.x - 5, at.y - 5}, Text(model.DragText()));
    }
    painter.restore();
}
