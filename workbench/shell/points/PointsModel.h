#pragma once

#include "core/Records.h"
#include "protocol/TouchRecords.h"

#include <QString>

#include <array>
#include <cstdint>

class GestureTable;

// One point of the points page.
struct PointSlot {
    std::uint8_t event = 3;  // 0 down, 1 up, 2 contact; 3 no point yet
    std::uint8_t area = 0;
    std::uint8_t weight = 0;
    std::uint32_t touchId = 255;  // 255: none
    std::uint8_t pressure = 0;    // the frame's extra bits (touch-ID mode)
    std::uint32_t colour = 0;     // marker colour, 0xRRGGBB (screen slots only)
    std::uint32_t x = kEmptyCoordinate;
    std::uint32_t y = kEmptyCoordinate;

    bool HasPosition() const { return x != kEmptyCoordinate && y != kEmptyCoordinate; }
};

using PointSlots = std::array<PointSlot, kTouchSlots>;

// What the points page knows of the touch reports: the current points in chip units and mapped
// into the drawing area, the last report's bytes and gesture, and the rate of reports. No widgets,
// so it can be driven by packets alone.
class PointsModel {
public:
    // Slots empty, each screen slot with its own marker colour (random unless seeded).
    explicit PointsModel(std::uint32_t colourSeed = 0);

    // Forgets the current points, the rate window and the rate shown (activation): nothing is drawn
    // until the next report.
    void ResetRate();

    // Clears the rate shown when no report came for kRateExpiryNs up to nowNs: a feed that stopped
    // without a last report of no points (the link went wrong, the page missed it) has no rate.
    // True when the rate was cleared.
    bool ExpireRate(std::int64_t nowNs);
    static constexpr std::int64_t kRateExpiryNs = 1'000'000'000;

    // Takes one successfully read report. Points are mapped into a drawing area of drawWidth x
    // drawHeight with the panel record; nowNs is the time of a monotonic counter in nanoseconds.
    void Consume(const TouchPacket& packet, const PanelConf& panel, int drawWidth, int drawHeight,
                 std::int64_t nowNs);

    const PointSlots& ChipPoints() const { return m_chip; }
    const PointSlots& ScreenPoints() const { return m_screen; }
    // Points of the last report (never more than the slots).
    int PointCount() const { return m_nPoints; }
    std::uint8_t Gesture() const { return m_nGesture; }
    const RawTouchCopy& Raw() const { return m_raw; }
    // "%d Packets/s", or empty while no finger is down.
    const QString& RateText() const { return m_strRate; }
    // The number shown for slot p: touch ID + 1 in touch-ID mode, p + 1 otherwise.
    int PointNumber(int p, bool pointIdMode) const;

    // The gesture list's texts for the last report: the gesture's name ("None" when no definition
    // has its code) and "(x, y, id) " for every current point ("None" when there is none).
    QString GestureText(const GestureTable& defs) const;
    QString CoordinateText() const;

private:
    int ConsumeByTouchId(const TouchFrame& frame, const PanelConf& panel, int usable, int w, int h);
    int ConsumeInReportOrder(const TouchFrame& frame, const PanelConf& panel, int usable, int w, int h);
    void MapToScreen(int slot, const PanelConf& panel, int w, int h);
    void UpdateRate(int points, std::int64_t nowNs);

    PointSlots m_chip;
    PointSlots m_screen;
    int m_nPoints = 0;
    std::uint8_t m_nGesture = 0;
    RawTouchCopy m_raw{};
    QString m_strRate;
    std::uint32_t m_nPacketCount = 0;
    std::int64_t m_llRateStart = 0;
    std::int64_t m_llLastReport = 0;
};

// The point slots a panel record lets a report fill: nMaxPoints, but never more than a frame has.
int UsablePointSlots(const PanelConf& panel);
