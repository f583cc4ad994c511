#pragma once

#include <string_view>

class PinOrderModel;
class QPainter;
namespace pinorder {
struct PinOrderLayout;
}

// Draws the pin-order editor as laid out: the chip with its model name (its first six characters)
// and its pins, blue while free and red once placed; the panel with its frame, its dotted rows and
// columns, their target boxes with the pins dropped on them, and their "R%d"/"C%d" texts, red for
// an occupied line; and, during a drag, the dragged pin's label just above and left of the
// pointer.
void PaintPinOrder(QPainter& painter, const pinorder::PinOrderLayout& layout, const PinOrderModel& model,
                   std::string_view chipVer);
