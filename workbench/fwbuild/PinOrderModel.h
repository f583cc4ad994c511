#pragma once

#include "fwbuild/ConfHexIni.h"
#include "fwbuild/PinOrderLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pinorder {

// One drawn box: a chip pin or a panel target.
struct PinSlot {
    PixelRect rect;     // where it was last painted; the hit tests use it
    int index = 0;      // the slot's own number
    bool free = true;   // a pin: still to be placed; a target: empty
    std::string label;  // a target: the label of the pin on it
};

// One placed pin: chip pin on a panel row (Tx) or column (Rx).
struct PinLink {
    int target = 0;
    int pin = 0;
    bool isTx = false;
    bool operator==(const PinLink&) const = default;
};

}  // namespace pinorder

// The pin-order editor without widgets: which chip pin the operator has dragged onto which panel
// line, the drag under way, and the order it stores in Conf_Hex.ini.
//
// The line counts are passed to every event, as the panel record has them at that moment. Hit tests
// use the rectangles of the last paint (StorePaint), and count only points strictly inside them.
// A pin dragged onto an empty target of its own kind is placed there; a double click on an
// occupied target takes its pin off again. Every opening starts with all pins free.
class PinOrderModel {
public:
    using Counts = pinorder::Counts;
    using PinSlot = pinorder::PinSlot;
    using PinLink = pinorder::PinLink;

    static constexpr int kMaxLinks = 2 * pinorder::kSlots;

    PinOrderModel();

    // All pins free, all targets empty, no links.
    void ResetPins();
    // Keeps the painted rectangles of the pins and targets the layout has.
    void StorePaint(const pinorder::PinOrderLayout& layout);

    // The button pressed: a free Tx pin under the point, else a free Rx pin, starts a drag.
    void OnLButtonDown(Counts counts, PixelPoint point);
    // While dragging: the rectangle around the new position to draw again (with erasing).
    std::optional<PixelRect> OnMouseMove(PixelPoint point);
    // The button released while dragging: the pin goes to the first empty target of its kind under
    // the point, if any. True when the drag ended (the whole client is to be drawn again).
    bool OnLButtonUp(Counts counts, PixelPoint point);
    // A double click on an occupied row (else column) target frees it and its pin. True on a hit.
    bool OnLButtonDblClk(Counts counts, PixelPoint point);

    // "TX3, TX1, TX2": the pin on each row from row 1 on; rows without one give nothing.
    std::string TxList(Counts counts) const;
    // "RX1": likewise for the columns.
    std::string RxList(Counts counts) const;
    // The question asked on closing; none when no pin has been placed.
    std::optional<std::string> Question(Counts counts) const;
    // Writes TP_TX_ORDER then TP_RX_ORDER ("{...}") to section "Param".
    IniFileStatus Save(const ConfHexFile& file, Counts counts) const;

    const PinSlot& TxPin(int number) const { return m_aTxPin.at(Slot(number)); }
    const PinSlot& RxPin(int number) const { return m_aRxPin.at(Slot(number)); }
    const PinSlot& TxTarget(int number) const { return m_aTxTarget.at(Slot(number)); }
    const PinSlot& RxTarget(int number) const { return m_aRxTarget.at(Slot(number)); }
    int Links() const { return m_nLinks; }
    const PinLink& Link(int i) const { return m_aLink.at(static_cast<std::size_t>(i)); }

    bool Dragging() const { return m_bDragging; }
    const std::string& DragText() const { return m_strDrag; }
    PixelPoint DragPoint() const { return m_ptMouse; }

private:
    using Slots = std::array<PinSlot, pinorder::kSlots>;

    static std::size_t Slot(int number);
    // The first free pin of either kind, Tx first, painted where the drag started: now placed.
    void ReleaseDragSource(Counts counts);
    void RemoveLink(int i);
    std::string List(int lines, bool tx) const;

    Slots m_aTxPin;
    Slots m_aRxPin;
    Slots m_aRxTarget;
    Slots m_aTxTarget;
    std::array<PinLink, kMaxLinks> m_aLink{};
    int m_nLinks = 0;
    bool m_bDragging = false;
    PixelPoint m_ptMouse;
    std::string m_strDrag;
    PixelRect m_rcDragSource;
    int m_nDragPin = 0;
    bool m_bDragTx = false;
};
