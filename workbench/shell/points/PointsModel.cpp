/*
 * Keeps the state behind the live points display, fed by one Consume call per report. Consume
 * stores the raw bytes and the gesture, fills parallel chip and screen slots in one of two modes,
 * then passes the number of points to UpdateRate, which sets m_nPoints. The coordinate text reads
 * only that many slots, so what lies beyond them does not matter to it. ExpireRate must be called
 * from outside with the same clock as Consume, as nothing here runs on its own.
 */
#include "shell/points/PointsModel.h"

#include "core/MapTouchPoint.h"
#include "shell/points/GestureDefs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

int UsablePointSlots(const PanelConf& panel) {
    // The minimum is taken unsigned, so a huge nMaxPoints cannot turn negative in the cast.
    return static_cast<int>(std::min<std::uint32_t>(panel.nMaxPoints, kTouchSlots));
}

PointsModel::PointsModel(std::uint32_t colourSeed) {
    std::mt19937 random(colourSeed != 0 ? colourSeed : std::random_device{}());
    // Bright enough to stand out against the black drawing area.
    std::uniform_int_distribution<std::uint32_t> channel(70, 255);
    // Consume never writes colour, so a slot keeps its marker colour from one report to the next.
    for (PointSlot& slot : m_screen) {
        slot.colour = (channel(random) << 16) | (channel(random) << 8) | channel(random);
    }
}

void PointsModel::ResetRate() {
    // With the count at zero the slots are ignored though not emptied, and the next report with
    // points opens a new rate window.
    m_nPoints = 0;
    m_nPacketCount = 0;
    m_llRateStart = 0;
    // The rate of reports that came before: nothing says any come now.
    m_strRate.clear();
}

int PointsModel::PointNumber(int p, bool pointIdMode) const {
    return pointIdMode ? static_cast<int>(m_chip[static_cast<std::size_t>(p)].touchId) + 1 : p + 1;
}

void PointsModel::Consume(const TouchPacket& packet, const PanelConf& panel, int drawWidth, int drawHeight,
                          std::int64_t nowNs) {
    m_raw = packet.raw;
    m_nGesture = packet.frame.gesture;
    const int usable = UsablePointSlots(panel);
    const int points = panel.bPointId != 0
                           ? ConsumeByTouchId(packet.frame, panel, usable, drawWidth, drawHeight)
                           : ConsumeInReportOrder(packet.frame, panel, usable, drawWidth, drawHeight);
    UpdateRate(points, nowNs);
}

void PointsModel::MapToScreen(int slot, const PanelConf& panel, int w, int h) {
    const auto s = static_cast<std::size_t>(slot);
    // Seeded with the slot's former position, which stays wherever the mapping writes nothing.
    auto outX = static_cast<std::int32_t>(m_screen[s].x);
    auto outY = static_cast<std::int32_t>(m_screen[s].y);
    MapTouchPoint(panel, m_chip[s].x, m_chip[s].y, TouchArea{0, 0, w, h}, outX, outY);
    m_screen[s].x = static_cast<std::uint32_t>(outX);
    m_screen[s].y = static_cast<std::uint32_t>(outY);
}

// Packs the touching IDs into the lowest slots: with IDs 0 and 3 down, slots 0 and 1 are filled
// with touchId 0 and 3, and 2 is returned.
int PointsModel::ConsumeByTouchId(const TouchFrame& frame, const PanelConf& panel, int usable, int w, int h) {
    int k = 0;
    for (int i = 0; i < usable; ++i) {
        const auto src = static_cast<std::size_t>(i);
        const std::uint8_t event = frame.event[src];
        if (event == kEventDown || event == kEventContact) {
            const auto dst = static_cast<std::size_t>(k);
            for (PointSlot* slot : {&m_chip[dst], &m_screen[dst]}) {
                slot->event = event;
                slot->touchId = static_cast<std::uint32_t>(i);
                slot->area = frame.area[src];
                slot->weight = frame.weight[src];
            }
            m_chip[dst].x = frame.position[src].x;
            m_chip[dst].y = frame.position[src].y;
            m_chip[dst].pressure = frame.extra[src];
            MapToScreen(k, panel, w, h);
            ++k;
        } else if (event == kEventUp) {
            // The slot is picked by ID, not by k. As k never exceeds i, no slot already filled
            // from this report is emptied.
            for (PointSlot* slot : {&m_chip[src], &m_screen[src]}) {
                slot->event = kEventUp;
                slot->touchId = 255;
                slot->x = kEmptyCoordinate;
                slot->y = kEmptyCoordinate;
            }
        }
    }
    return k;
}

int PointsModel::ConsumeInReportOrder(const TouchFrame& frame, const PanelConf& panel, int usable, int w,
                                      int h) {
    // The frame's count comes from the chip; the slots bound what is shown of it.
    const int k = std::min<int>(frame.count, kTouchSlots);
    for (int i = 0; i < usable; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (i < k) {
            for (PointSlot* slot : {&m_chip[s], &m_screen[s]}) {
                slot->area = frame.area[s];
                slot->weight = frame.weight[s];
            }
            m_chip[s].x = frame.position[s].x;
            m_chip[s].y = frame.position[s].y;
            MapToScreen(i, panel, w, h);
        } else {
            // Emptied coordinates make HasPosition false for the slots beyond the report's points.
            for (PointSlot* slot : {&m_chip[s], &m_screen[s]}) {
                slot->x = kEmptyCoordinate;
                slot->y = kEmptyCoordinate;
            }
        }
    }
    return k;
}

bool PointsModel::ExpireRate(std::int64_t nowNs) {
    if (m_strRate.isEmpty() || nowNs - m_llLastReport <= kRateExpiryNs) {
        return false;
    }
    m_strRate.clear();
    return true;
}

void PointsModel::UpdateRate(int points, std::int64_t nowNs) {
    m_llLastReport = nowNs;
    // A window starts with each new touch; its first report is counted twice.
    if (m_nPoints == 0 && points > 0) {
        m_nPacketCount = 1;
        m_llRateStart = nowNs;
    }
    ++m_nPacketCount;
    // Set only now, since the test for a new touch above needs the previous count.
    m_nPoints = points;
    if (points == 0) {
        m_strRate.clear();
        return;
    }
    // The rate is the average since the touch began. With a report every 10 ms, the one at 1 s is
    // the 101st, m_nPacketCount is 102 and 102 is shown.
    const double seconds = static_cast<double>(nowNs - m_llRateStart) / 1e9;
    const double rate = static_cast<double>(m_nPacketCount) / seconds;
    // Two reports within one tick of the counter have no finite rate: the highest one is shown.
    const int shown =
        std::isfinite(rate) && rate >= 0 && rate < static_cast<double>(std::numeric_limits<int>::max())
            ? static_cast<int>(rate)
            : std::numeric_limits<int>::max();
    m_strRate = QStringLiteral("%1 Packets/s").arg(shown);
}

QString PointsModel::GestureText(const GestureTable& defs) const {
    // A definition with an empty name gives an empty text; "None" stands for a code without a
    // definition.
    return defs.NameOf(m_nGesture).value_or(QStringLiteral("None"));
}

QString PointsModel::CoordinateText() const {
    QString text;
    // Each point ends in a blank, so two points read "(10, 20, 0) (30, 40, 1) ".
    for (int p = 0; p < m_nPoints; ++p) {
        const PointSlot& slot = m_chip[static_cast<std::size_t>(p)];
        text += QStringLiteral("(%1, %2, %3) ")
                    .arg(static_cast<int>(slot.x))
                    .arg(static_cast<int>(slot.y))
                    .arg(static_cast<int>(slot.touchId));
    }
    return text.isEmpty() ? QStringLiteral("None") : text;
}
