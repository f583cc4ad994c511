/*
 * Tracks which chip pin the operator has dragged onto which panel line and turns the result into
 * the two order lists. StorePaint must supply the rectangles of the current layout before the
 * mouse handlers can hit anything. A drag runs from OnLButtonDown through OnMouseMove to
 * OnLButtonUp, which takes the pin and the target out of the free state and appends a link; a
 * double-click undoes this. The links in m_aLink are the source for the lists, the question and
 * the saved file, while the slots' free flags decide what can be picked up or dropped on.
 */
#include "fwbuild/PinOrderModel.h"

#include <algorithm>

using namespace pinorder;

namespace {

// Counts beyond what a side holds never reach the slot arrays.
Counts Within(Counts counts) {
    return {std::clamp(counts.nTx, 0, kMaxLines), std::clamp(counts.nRx, 0, kMaxLines)};
}

}  // namespace

PinOrderModel::PinOrderModel() {
    ResetPins();
}

std::size_t PinOrderModel::Slot(int number) {
    return static_cast<std::size_t>(number);
}

// Rectangles are left alone here, so they stay as the last StorePaint set them.
void PinOrderModel::ResetPins() {
    for (int k = 0; k < kSlots; ++k) {
        for (Slots* side : {&m_aTxPin, &m_aRxPin, &m_aTxTarget, &m_aRxTarget}) {
            PinSlot& slot = (*side)[Slot(k)];
            slot.index = k;
            slot.free = true;
            slot.label.clear();
        }
    }
    m_aLink.fill({});
    m_nLinks = 0;
}

// Slots beyond the layout's counts keep older rectangles, which is why the handlers search just up
// to the counts they are given. A number outside the slot arrays makes at() throw.
void PinOrderModel::StorePaint(const PinOrderLayout& layout) {
    for (const PinBox& pin : layout.txPins) {
        m_aTxPin.at(Slot(pin.number)).rect = pin.rect;
    }
    for (const PinBox& pin : layout.rxPins) {
        m_aRxPin.at(Slot(pin.number)).rect = pin.rect;
    }
    for (const PanelLine& row : layout.rows) {
        m_aTxTarget.at(Slot(row.number)).rect = row.target;
    }
    for (const PanelLine& column : layout.columns) {
        m_aRxTarget.at(Slot(column.number)).rect = column.target;
    }
}

// Tx pins are tried before Rx pins, and a pin already placed is not free and cannot be picked up
// again. Without a hit no drag starts and the later handlers do nothing.
void PinOrderModel::OnLButtonDown(Counts counts, PixelPoint point) {
    counts = Within(counts);
    const auto start = [&](const Slots& pins, int count, bool tx) {
        for (int k = 1; k <= count; ++k) {
            const PinSlot& pin = pins[Slot(k)];
            if (pin.free && pin.rect.StrictlyContains(point)) {
                m_strDrag = PinLabel(tx, k);
                m_rcDragSource = pin.rect;
                m_nDragPin = k;
                m_bDragTx = tx;
                m_bDragging = true;
                return true;
            }
        }
        return false;
    };
    if (!start(m_aTxPin, counts.nTx, true)) {
        start(m_aRxPin, counts.nRx, false);
    }
}

// The rectangle surrounds the pointer unevenly: at (100, 100) it runs from (80, 80) to (140, 130).
std::optional<PixelRect> PinOrderModel::OnMouseMove(PixelPoint point) {
    if (!m_bDragging) {
        return std::nullopt;
    }
    m_ptMouse = point;
    return PixelRect{point.x - 20, point.y - 20, point.x + 40, point.y + 30};
}

// True means that a drag ended, even if the pin landed nowhere. A Tx pin is matched against Tx
// targets alone, and an Rx pin against Rx targets.
bool PinOrderModel::OnLButtonUp(Counts counts, PixelPoint point) {
    if (!m_bDragging) {
        return false;
    }
    counts = Within(counts);
    Slots& targets = m_bDragTx ? m_aTxTarget : m_aRxTarget;
    const int count = m_bDragTx ? counts.nTx : counts.nRx;
    for (int k = 1; k <= count; ++k) {
        PinSlot& target = targets[Slot(k)];
        if (!target.free || !target.rect.StrictlyContains(point)) {
            continue;
        }
        // With a full link table the drop changes nothing, so pin and target stay free and no slot
        // is taken without a link.
        if (m_nLinks < kMaxLinks) {
            ReleaseDragSource(counts);
            target.label = m_strDrag;
            target.free = false;
            m_aLink[static_cast<std::size_t>(m_nLinks++)] = {k, m_nDragPin, m_bDragTx};
        }
        break;
    }
    m_bDragging = false;
    return true;
}

// The pin is found by the rectangle remembered at button down, among the pins that are still free.
void PinOrderModel::ReleaseDragSource(Counts counts) {
    for (auto [pins, count] : {std::pair{&m_aTxPin, counts.nTx}, std::pair{&m_aRxPin, counts.nRx}}) {
        for (int k = 1; k <= count; ++k) {
            PinSlot& pin = (*pins)[Slot(k)];
            if (pin.free && pin.rect == m_rcDragSource) {
                pin.free = false;
                return;
            }
        }
    }
}

bool PinOrderModel::OnLButtonDblClk(Counts counts, PixelPoint point) {
    counts = Within(counts);
    const auto clear = [&](Slots& targets, Slots& pins, int count, bool tx) {
        for (int k = 1; k <= count; ++k) {
            PinSlot& target = targets[Slot(k)];
            if (target.free || !target.rect.StrictlyContains(point)) {
                continue;
            }
            target.free = true;
            for (int i = 0; i < m_nLinks; ++i) {
                // The link is copied because RemoveLink shifts the array, after which a reference
                // to this entry would show the next link and free the wrong pin.
                const PinLink link = m_aLink[static_cast<std::size_t>(i)];
                if (link.isTx == tx && link.target == k) {
                    RemoveLink(i);
                    pins[Slot(link.pin)].free = true;
                    break;
                }
            }
            return true;
        }
        return false;
    };
    // Rx targets are searched when no occupied Tx target was hit.
    return clear(m_aTxTarget, m_aTxPin, counts.nTx, true) || clear(m_aRxTarget, m_aRxPin, counts.nRx, false);
}

// Keeps the links gap-free in entries 0 to m_nLinks - 1 and in their old order; i must be one of
// them. Removing entry 1 of 4 moves entries 2 and 3 down and resets entry 3.
void PinOrderModel::RemoveLink(int i) {
    std::copy(m_aLink.begin() + i + 1, m_aLink.begin() + m_nLinks, m_aLink.begin() + i);
    --m_nLinks;
    m_aLink[static_cast<std::size_t>(m_nLinks)] = {};
}

std::string PinOrderModel::List(int lines, bool tx) const {
    std::string list;
    for (int p = 1; p <= lines; ++p) {
        for (int i = 0; i < m_nLinks; ++i) {
            const PinLink& link = m_aLink[static_cast<std::size_t>(i)];
            if (link.isTx == tx && link.target == p) {
                if (!list.empty()) {
                    list += ", ";
                }
                list += (tx ? "TX" : "RX") + std::to_string(link.pin);
                break;
            }
        }
    }
    return list;
}

std::string PinOrderModel::TxList(Counts counts) const {
    return List(Within(counts).nTx, true);
}

std::string PinOrderModel::RxList(Counts counts) const {
    return List(Within(counts).nRx, false);
}

// No links means there is nothing to ask.
std::optional<std::string> PinOrderModel::Question(Counts counts) const {
    if (m_nLinks == 0) {
        return std::nullopt;
    }
    return "TP_Tx_Order: " + TxList(counts) + "\r\n\r\nTP_Rx_Order: " + RxList(counts) +
           "\r\n\r\nDo you want to save the TP order?";
}

// Both keys go into one batch with a single commit, whose status is returned. Unlike Question,
// this does not test for links: without them both values are written as "{}".
IniFileStatus PinOrderModel::Save(const ConfHexFile& file, Counts counts) const {
    ConfHexFile::Batch batch = file.Begin();
    batch.Write(confhex::kParam, confhex::kTpTxOrder, "{" + TxList(counts) + "}");
    batch.Write(confhex::kParam, confhex::kTpRxOrder, "{" + RxList(counts) + "}");
    return batch.Commit();
}
