#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rawdata {

// The distribution chart of a one-node recording, without any widget: what the chart shows (title,
// axis titles, scales, rows) from the four profile values the recording leaves and the
// RecordData.CSV it writes. The chart dialog draws it.

// The profile keys of the recording's kind and length (the node's keys are the core's TxNode and
// RxNode).
inline constexpr const char* kRecordNumKey = "RecordNum";
inline constexpr const char* kRecordTypeKey = "RecordType";

// The four values as stored, with the defaults of a missing key.
struct ChartProfile {
    int txNode = 0;  // selection index: the node's Tx number is this + 1
    int rxNode = 0;
    int recordNum = 100;  // frames recorded
    int recordType = 0;   // 0 raw data; anything else differ
};

struct ChartValueScale {
    double minimum = 0.0;
    double maximum = 0.0;
    int majorDivision = 0;  // divisions between the minimum and the maximum
    int minorDivision = 0;  // divisions within one major division
    bool operator==(const ChartValueScale&) const = default;
};

struct DistributionChart {
    std::string title;
    std::string horizontalTitle;
    std::string verticalTitle;
    int rowCount = 0;
    // The horizontal axis: a value scale over the recorded frames until data comes, then one row
    // per value, labelled from 1, with a label every divisionsPerLabel rows and a tick every
    // divisionsPerTick rows.
    ChartValueScale horizontal;
    bool categoryAuto = true;
    int divisionsPerLabel = 0;
    int divisionsPerTick = 0;
    ChartValueScale vertical;
    std::vector<double> values;  // row i + 1's value
};

// The chart before data: the title and axis titles for the record type and node, ten rows without
// values, the horizontal scale 0 to RecordNum, the vertical scale -10 to 50.
DistributionChart SetupChart(const ChartProfile& profile);

// The text the chart takes from RecordData.CSV: its lines without their line ends, joined until an
// empty line or the end.
std::string JoinChartLines(std::string_view file);

// The vertical range for the values of text (one per comma; each read as "%d" reads it): 0 to 0
// when there are none. Raw data gets 0.99 x min to 1.01 x max; differ values get half or one and a
// half times each end, whichever lies outside.
ChartValueScale SetValueRange(std::string_view text, int recordType);

// Loads the file into a chart that SetupChart prepared: one row per comma, each the value of its
// comma-separated piece. No file (nullopt) leaves the chart as it is.
void LoadChartData(DistributionChart& chart, const std::optional<std::string>& file, int recordType);

}  // namespace rawdata
