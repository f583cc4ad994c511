#pragma once

#include "rawdata/model/RawMatrix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the PC-driven calibration without the chip: which cells lie outside a window, how
// they group by channel, which groups a step adjusts and by how much, the pole search's points and
// voltages, the fine step's window, and the checks of the "Set All" entries.
namespace rawdata::calib {

// The window the raw data must reach.
inline constexpr std::int32_t kRawWindowMin = 7000;
inline constexpr std::int32_t kRawWindowMax = 10000;
inline constexpr int kOffsetIterations = 10;
inline constexpr int kCapIterations = 10;
inline constexpr int kVoltageIterations = 4;
inline constexpr int kFineIterations = 10;
// The largest offset and capacitance a channel can take, and the largest sum of a Tx and an Rx
// offset the chip accepts.
inline constexpr int kOffsetTop = 15;
inline constexpr int kCapTop = 255;
inline constexpr int kOffsetSumTop = 15;
inline constexpr int kCapSumTop = 255;
// A capacitance is lowered only while above this.
inline constexpr int kCapLowerFloor = 10;
// Voltages: lowered only above 0, raised only below this.
inline constexpr int kVoltageTop = 4;
// The pole search's settling wait after its voltage step, and the differ frames read after it.
inline constexpr int kPoleSettleMs = 500;
inline constexpr int kSettleFrames = 5;

// The chip versions of the dialog's list, in list order.
enum class ChipVersion { KR3x05 = 0, KR3x07 = 1, KR3x04 = 2 };
inline constexpr const char* kChipVersionNames[] = {"KR3x05", "KR3x07", "KR3x04"};
inline constexpr ChipVersion kDefaultChipVersion = ChipVersion::KR3x04;

// Points of the pole search: 10, 20, 40.
int PoleSearchLength(ChipVersion version);
// The largest Cap Tx + Cap Rx "Set All Cap" writes: 63, 125, 255.
int CapSumLimit(ChipVersion version);

// A cell outside the window; above: over the maximum (else under the minimum).
struct OutOfRangeCell {
    std::uint8_t tx = 0;
    std::uint8_t rx = 0;
    std::int32_t value = 0;
    bool above = false;
    friend bool operator==(const OutOfRangeCell&, const OutOfRangeCell&) = default;
};

// The cells of one channel among the out-of-range cells.
struct ChannelGroup {
    std::uint8_t channel = 0;
    std::uint8_t count = 0;
    bool firstAbove = false;  // the above flag of the channel's first cell in list order
    std::uint8_t aboveCount = 0;
    friend bool operator==(const ChannelGroup&, const ChannelGroup&) = default;
};

enum class Side { Tx, Rx };

// The cells of rows 0..txCount-1, columns 0..rxCount-1 (row by row) outside [minimum, maximum];
// the bounds themselves are inside.
std::vector<OutOfRangeCell> CollectOutOfRangeCells(const RawMatrix& values, std::int32_t minimum,
                                                   std::int32_t maximum, int txCount, int rxCount);

// The cells grouped by their Tx or Rx channel, groups in the order their channels first occur.
std::vector<ChannelGroup> GroupCellsByChannel(const std::vector<OutOfRangeCell>& cells, Side side);

// How much of a channel lies outside, against the cells the channel has (L): all of them, half
// (L/2 up to L), a quarter (L/4 up to L/2), or a few (fewer than L/4); L/2 and L/4 truncated.
enum class Category { All, Half, Quarter, Few };
Category CategoryOf(int count, int cellsOfChannel);

// The groups a step adjusts: the first category, in the order all, half, quarter, few, that some
// group has; the Rx groups of it when an Rx group has it, else the Tx groups. A Tx group has usedRx
// cells, an Rx group usedTx.
struct Pick {
    Side side = Side::Rx;
    Category category = Category::All;
    std::vector<ChannelGroup> groups;
};
std::optional<Pick> PickGroups(const std::vector<ChannelGroup>& txGroups,
                               const std::vector<ChannelGroup>& rxGroups, int usedTx, int usedRx);

// The capacitance step's change by category: 10, 8, 5, 3.
int CapStep(Category category);
// The fine step's change by category: 5, 3, 2, 1.
int FineStep(Category category);

// What an adjustment does to one trim: the new value, or nullopt when it cannot move that way
// (lowering at the floor, raising past the top): the step has failed.
std::optional<int> LowerTrim(int value, int step, int floorExclusive);
std::optional<int> RaiseTrim(int value, int step, int top);

// The voltage step: raised by 1 when the first out-of-range cell is above, else lowered by 1;
// nullopt at the end of the range (4 or more to raise, 0 to lower).
std::optional<int> NextVoltage(int voltage, bool firstAbove);

// The pole search's voltage step from v: v + 2 below 2, 1 above 3, otherwise v - 2.
int PoleProbeVoltage(int v);
// The fine step's voltage from v0: v0 + 2 up to 1, otherwise v0 - 2.
int FineProbeVoltage(int v0);
// The capacitance the pole search puts into the centre Rx channel at point k (from 0).
inline int PoleCapacitance(int k) {
    return 4 * (k + 1);
}
// Progress positions: the pole search's point k of n, the fine step's iteration r (from 0).
inline int PoleProgress(int k, int n) {
    return 30 + 30 * (k + 1) / n;
}
inline int FineProgress(int r) {
    return 63 + 3 * r;
}

// One measured point of the pole search.
struct PolePoint {
    int cap = 0;
    int differ = 0;  // absolute
};
// The index of the point with the largest differ; the earliest on equal values. -1 when empty.
int PoleIndex(const std::vector<PolePoint>& points);
// "Pole Information:\r\nCap: %d, Differ: %d" and "\r\nCap: %d, Differ: %d" for each further point.
std::string PoleInformationText(const std::vector<PolePoint>& points);

// The fine step's differ window around the mean m of the used area (single precision): [0.9 m,
// 1.1 m] for m > 0, else [1.1 m, 0.9 m], each truncated towards zero.
struct Window {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    friend bool operator==(const Window&, const Window&) = default;
};
float UsedAreaMean(const RawMatrix& values, int txCount, int rxCount);
Window DifferWindow(float mean);

// What the fine step does to one Rx channel of capacitance c: nullopt when it fails (c under the
// step, or c + step past the top), c when the channel is left alone (c equal to the step, or under
// the pole), else c + step when more than half of the group's cells are above, c - step otherwise.
std::optional<int> FineTuneCap(int c, int step, int pole, const ChannelGroup& group);

// The used channel counts of a run: the typed ones (limited to the panel's) when the limit is on,
// else the panel's. A typed count below 1 is refused (nullopt).
struct UsedCounts {
    int tx = 0;
    int rx = 0;
};
std::optional<UsedCounts> UsedCountsOf(bool limited, std::string_view txText, std::string_view rxText,
                                       int panelTx, int panelRx);

// "Set All Cap" and "Set All Offset": the two values from the edits, or the message that refuses
// them.
struct TrimPair {
    std::uint8_t tx = 0;
    std::uint8_t rx = 0;
};
struct SetAllEntry {
    std::optional<TrimPair> values;
    std::string refusal;
};
SetAllEntry CheckSetAllCap(std::string_view txText, std::string_view rxText, ChipVersion version);
SetAllEntry CheckSetAllOffset(std::string_view txText, std::string_view rxText);

}  // namespace rawdata::calib
