/*
 * Holds the calibration's decisions as functions of their arguments, with no chip access and no
 * shared state. For an adjustment, cells outside a window are collected, grouped by Tx and by Rx
 * channel, and handed to PickGroups, whose category then sets the step size. The trim and voltage
 * functions return nullopt when a move is not possible, which callers must tell apart from a value
 * of 0. The pole search and the fine step have their own voltage, peak and window rules, and the
 * entry checks turn typed text into values or a refusal.
 */
#include "rawdata/calib/CalibrationRules.h"

#include "rawdata/model/TrimEntry.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace rawdata::calib {

int PoleSearchLength(ChipVersion version) {
    switch (version) {
        case ChipVersion::KR3x05:
            return 10;
        case ChipVersion::KR3x07:
            return 20;
        case ChipVersion::KR3x04:
            return 40;
    }
    // A value outside the enumeration is treated like KR3x04, the default version.
    return 40;
}

int CapSumLimit(ChipVersion version) {
    switch (version) {
        case ChipVersion::KR3x05:
            return 63;
        case ChipVersion::KR3x07:
            return 125;
        case ChipVersion::KR3x04:
            return 255;
    }
    return 255;
}

std::vector<OutOfRangeCell> CollectOutOfRangeCells(const RawMatrix& values, std::int32_t minimum,
                                                   std::int32_t maximum, int txCount, int rxCount) {
    std::vector<OutOfRangeCell> cells;
    // Clamped so that the loops cannot index past the matrix; a negative count gives an empty
    // area.
    const int tx = std::clamp(txCount, 0, kMaxChannels);
    const int rx = std::clamp(rxCount, 0, kMaxChannels);
    for (int t = 0; t < tx; ++t) {
        for (int r = 0; r < rx; ++r) {
            const std::int32_t v = values[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)];
            if (v > maximum || v < minimum) {
                cells.push_back({static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(r), v, v > maximum});
            }
        }
    }
    return cells;
}

std::vector<ChannelGroup> GroupCellsByChannel(const std::vector<OutOfRangeCell>& cells, Side side) {
    std::vector<ChannelGroup> groups;
    for (const OutOfRangeCell& cell : cells) {
        const std::uint8_t channel = side == Side::Tx ? cell.tx : cell.rx;
        // The linear search keeps the groups in order of first occurrence. firstAbove is set only
        // when a group is created, so the order of the cells decides it.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [channel](const ChannelGroup& g) { return g.channel == channel; });
        if (it == groups.end()) {
            groups.push_back({channel, 1, cell.above, static_cast<std::uint8_t>(cell.above ? 1 : 0)});
        } else {
            ++it->count;
            it->aboveCount = static_cast<std::uint8_t>(it->aboveCount + (cell.above ? 1 : 0));
        }
    }
    return groups;
}

Category CategoryOf(int count, int cellsOfChannel) {
    // Tested from the largest share down, so each test needs only its lower bound. With 10 cells,
    // 5 to 9 are Half, 2 to 4 Quarter and 1 is Few; with 3 cells, 3 / 2 truncates to 1 and a
    // single cell is already Half.
    if (count >= cellsOfChannel) {
        return Category::All;
    }
    if (count >= cellsOfChannel / 2) {
        return Category::Half;
    }
    if (count >= cellsOfChannel / 4) {
        return Category::Quarter;
    }
    return Category::Few;
}

std::optional<Pick> PickGroups(const std::vector<ChannelGroup>& txGroups,
                               const std::vector<ChannelGroup>& rxGroups, int usedTx, int usedRx) {
    const auto of = [](const std::vector<ChannelGroup>& groups, int cells, Category category) {
        std::vector<ChannelGroup> picked;
        for (const ChannelGroup& g : groups) {
            if (CategoryOf(g.count, cells) == category) {
                picked.push_back(g);
            }
        }
        return picked;
    };
    // Category is the outer loop, so extent outranks side: a Tx group wholly outside comes before
    // an Rx group that is half outside. Rx is preferred only within the same category.
    for (Category category : {Category::All, Category::Half, Category::Quarter, Category::Few}) {
        // An Rx channel has one cell per used Tx channel, hence the crossed counts.
        if (auto rx = of(rxGroups, usedTx, category); !rx.empty()) {
            return Pick{Side::Rx, category, std::move(rx)};
        }
        if (auto tx = of(txGroups, usedRx, category); !tx.empty()) {
            return Pick{Side::Tx, category, std::move(tx)};
        }
    }
    return std::nullopt;
}

int CapStep(Category category) {
    // Indexed by the enumerator's value, so the order of Category and of these steps must stay the
    // same.
    constexpr std::array<int, 4> kSteps{10, 8, 5, 3};
    return kSteps[static_cast<std::size_t>(category)];
}

int FineStep(Category category) {
    constexpr std::array<int, 4> kSteps{5, 3, 2, 1};
    return kSteps[static_cast<std::size_t>(category)];
}

std::optional<int> LowerTrim(int value, int step, int floorExclusive) {
    // The floor tests only the starting value, and the result may land below it: 11 with step 10
    // and floor 10 gives 1. A step larger than the value stops at 0.
    if (value <= floorExclusive) {
        return std::nullopt;
    }
    return std::max(value - step, 0);
}

std::optional<int> RaiseTrim(int value, int step, int top) {
    // A raise is made in full or not at all: with top 255 and step 10, 245 becomes 255 but 250
    // fails.
    if (value + step > top) {
        return std::nullopt;
    }
    return value + step;
}

std::optional<int> NextVoltage(int voltage, bool firstAbove) {
    if (firstAbove) {
        return voltage >= kVoltageTop ? std::nullopt : std::optional<int>(voltage + 1);
    }
    return voltage <= 0 ? std::nullopt : std::optional<int>(voltage - 1);
}

// Gives 0 to 2, 1 to 3, 2 to 0, 3 to 1 and 4 to 1. FineProbeVoltage differs only from 4 up, where
// it gives 4 to 2.
int PoleProbeVoltage(int v) {
    if (v < 2) {
        return v + 2;
    }
    if (v > 3) {
        return 1;
    }
    return v - 2;
}

int FineProbeVoltage(int v0) {
    return v0 <= 1 ? v0 + 2 : v0 - 2;
}

int PoleIndex(const std::vector<PolePoint>& points) {
    int best = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The best < 0 test must come first, as it keeps -1 from being used as an index. The
        // strict comparison keeps the earliest of equal peaks.
        if (best < 0 || points[i].differ > points[static_cast<std::size_t>(best)].differ) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::string PoleInformationText(const std::vector<PolePoint>& points) {
    std::string text = "Pole Information:";
    for (const PolePoint& p : points) {
        std::array<char, 64> line{};
        std::snprintf(line.data(), line.size(), "\r\nCap: %d, Differ: %d", p.cap, p.differ);
        text += line.data();
    }
    return text;
}

float UsedAreaMean(const RawMatrix& values, int txCount, int rxCount) {
    const int tx = std::clamp(txCount, 0, kMaxChannels);
    const int rx = std::clamp(rxCount, 0, kMaxChannels);
    // An empty area would otherwise divide by zero below.
    if (tx == 0 || rx == 0) {
        return 0.0F;
    }
    float sum = 0.0F;
    for (int t = 0; t < tx; ++t) {
        for (int r = 0; r < rx; ++r) {
            sum += static_cast<float>(values[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)]);
        }
    }
    return sum / static_cast<float>(tx * rx);
}

Window DifferWindow(float mean) {
    const auto scaled = [mean](float factor) { return static_cast<std::int32_t>(factor * mean); };
    // For a negative mean the factor 1.1 gives the lower bound, so the factors swap to keep
    // minimum below maximum: -100 gives about -110 to -90. A mean of 0 gives the window [0, 0].
    if (mean > 0.0F) {
        return {scaled(0.9F), scaled(1.1F)};
    }
    return {scaled(1.1F), scaled(0.9F)};
}

std::optional<int> FineTuneCap(int c, int step, int pole, const ChannelGroup& group) {
    if (c < step) {
        return std::nullopt;
    }
    // Must precede the adjustment: a channel equal to the step would otherwise be able to drop to
    // 0, and one below the pole is not moved.
    if (c == step || c < pole) {
        return c;
    }
    // Doubling avoids a truncated half. With c 20, step 5 and pole 12, 3 of 5 cells above raise it
    // to 25, while 2 of 4 are no majority and lower it to 15.
    if (2 * group.aboveCount > group.count) {
        return RaiseTrim(c, step, kCapTop);
    }
    return c - step;
}

std::optional<UsedCounts> UsedCountsOf(bool limited, std::string_view txText, std::string_view rxText,
                                       int panelTx, int panelRx) {
    // Without the limit the texts are not read, so their content cannot refuse the run.
    if (!limited) {
        return UsedCounts{panelTx, panelRx};
    }
    const std::int64_t tx = ReadCellNumber(txText);
    const std::int64_t rx = ReadCellNumber(rxText);
    if (tx < 1 || rx < 1) {
        return std::nullopt;
    }
    // Limited while still 64 bits wide, so a huge typed count becomes the panel's count before it
    // is narrowed.
    return UsedCounts{static_cast<int>(std::min<std::int64_t>(tx, panelTx)),
                      static_cast<int>(std::min<std::int64_t>(rx, panelRx))};
}

namespace {

// Lets the offset check refuse an empty edit yet accept a typed 0, which reads as the same number.
bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

SetAllEntry CheckSetAllCap(std::string_view txText, std::string_view rxText, ChipVersion version) {
    const std::int64_t tx = ReadCellNumber(txText);
    const std::int64_t rx = ReadCellNumber(rxText);
    // A typed 0 is refused with the same message as an empty edit. With both values at least 1 and
    // their sum at most 255, each fits the 8-bit fields below.
    if (tx <= 0 || rx <= 0) {
        return {std::nullopt, "Cap_Tx or Cap_Rx can not be empty !!!"};
    }
    const int limit = CapSumLimit(version);
    if (tx + rx > limit) {
        std::array<char, 96> text{};
        // The name is looked up by the enumerator's value, so kChipVersionNames must follow the
        // order of ChipVersion.
        std::snprintf(text.data(), text.size(), "Chip Ver: %s, Cap_Tx + Cap_Rx <= %d !!!",
                      kChipVersionNames[static_cast<int>(version)], limit);
        return {std::nullopt, text.data()};
    }
    return {TrimPair{static_cast<std::uint8_t>(tx), static_cast<std::uint8_t>(rx)}, {}};
}

SetAllEntry CheckSetAllOffset(std::string_view txText, std::string_view rxText) {
    if (Blank(txText)) {
        return {std::nullopt, "Offset_Tx can not be empty !!!"};
    }
    if (Blank(rxText)) {
        return {std::nullopt, "Offset_Rx can not be empty !!!"};
    }
    // The edits take digits only; anything else reads as far as it is a number.
    const std::int64_t tx = std::max<std::int64_t>(ReadCellNumber(txText), 0);
    // Negatives are raised to 0 before the sum, so they cannot offset a value that is too large:
    // -5 and 18 count as 18 and are refused, not as 13.
    const std::int64_t rx = std::max<std::int64_t>(ReadCellNumber(rxText), 0);
    if (tx + rx > kOffsetSumTop) {
        return {std::nullopt, "Offset_Tx + Offset_Rx > 15 is not allowed!!!"};
    }
    return {TrimPair{static_cast<std::uint8_t>(tx), static_cast<std::uint8_t>(rx)}, {}};
}

}  // namespace rawdata::calib
