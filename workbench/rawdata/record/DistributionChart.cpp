/*
 * Turns a recording's profile values and CSV text into the data of a chart. SetupChart makes the
 * empty chart with provisional scales, then LoadChartData joins the file's lines, cuts them at the
 * commas and replaces the row count, vertical scale and values. The titles and the horizontal
 * scale stay as SetupChart made them.
 */
#include "rawdata/record/DistributionChart.h"

#include "core/NumberText.h"
#include "rawdata/model/TrimEntry.h"

#include <algorithm>

namespace rawdata {

namespace {

constexpr int kRowsBeforeData = 10;
constexpr int kRowsPerLabel = 10;

// The comma-separated pieces of text, as many as there are commas (the text after the last comma
// is no value).
std::vector<std::string_view> Pieces(std::string_view text) {
    // The pieces are views into text, which must outlive them. "5,7,9" gives "5" and "7", and two
    // commas in a row give an empty piece that still counts as a row.
    std::vector<std::string_view> pieces;
    pieces.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')));
    std::size_t from = 0;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', from)) {
        pieces.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return pieces;
}

ChartValueScale ValueRangeOf(const std::vector<std::string_view>& pieces, int recordType) {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::int64_t v = ReadCellNumber(pieces[i]);
        // The first value seeds both ends, so a range that is all negative or all positive does
        // not get stretched to 0.
        minimum = i == 0 ? v : std::min(minimum, v);
        maximum = i == 0 ? v : std::max(maximum, v);
    }
    const auto lo = static_cast<double>(minimum);
    const auto hi = static_cast<double>(maximum);
    ChartValueScale scale;
    scale.majorDivision = 10;
    scale.minorDivision = 1;
    if (recordType == 0) {
        scale.maximum = hi * 1.01;
        scale.minimum = lo * 0.99;
    } else {
        // The factor depends on the sign so that the end moves outwards: a maximum of -10 becomes
        // -5 and a minimum of -40 becomes -60. An end at 0 stays there.
        scale.maximum = hi > 0 ? hi * 1.5 : hi * 0.5;
        scale.minimum = lo > 0 ? lo * 0.5 : lo * 1.5;
    }
    return scale;
}

}  // namespace

DistributionChart SetupChart(const ChartProfile& profile) {
    DistributionChart chart;
    const std::string node = "(Node: Tx: " + std::to_string(profile.txNode + 1) +
                             ", Rx: " + std::to_string(profile.rxNode + 1) + ")";
    const bool raw = profile.recordType == 0;
    chart.title = (raw ? "The Distribution of RawData " : "The Distribution of Differ Value ") + node;
    chart.horizontalTitle = "Record Number";
    chart.verticalTitle = raw ? "RawData Value" : "Differ Value";
    chart.rowCount = kRowsBeforeData;
    chart.categoryAuto = true;
    chart.divisionsPerLabel = 1;
    chart.divisionsPerTick = 10;
    // Integer division: 100 frames give 10 major divisions, fewer than 10 frames give 0.
    chart.horizontal = {0.0, static_cast<double>(profile.recordNum), profile.recordNum / 10, 0};
    chart.vertical = {-10.0, 50.0, 5, 1};
    return chart;
}

// Nothing is put between joined lines, so a value is kept apart from the next line only by a comma
// at its line's end: "1,2" followed by "3," becomes "1,23,".
std::string JoinChartLines(std::string_view file) {
    std::string text;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        file = end == std::string_view::npos ? std::string_view{} : file.substr(end + 1);
        // Dropped before the test for emptiness, so that a blank line with a "\r\n" end also stops
        // the reading.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            break;
        }
        text += line;
    }
    return text;
}

ChartValueScale SetValueRange(std::string_view text, int recordType) {
    return ValueRangeOf(Pieces(text), recordType);
}

void LoadChartData(DistributionChart& chart, const std::optional<std::string>& file, int recordType) {
    if (!file) {
        return;
    }
    // This string must live until the loop below is done, since the pieces point into it.
    const std::string text = JoinChartLines(*file);
    const std::vector<std::string_view> pieces = Pieces(text);
    const auto n = static_cast<int>(pieces.size());
    // A file without commas gives 0 rows and a vertical scale of 0 to 0, unlike an absent file,
    // which keeps the ten prepared rows.
    chart.rowCount = n;
    chart.categoryAuto = false;
    chart.divisionsPerLabel = kRowsPerLabel;
    chart.divisionsPerTick = n / 10;
    chart.vertical = ValueRangeOf(pieces, recordType);
    chart.values.clear();
    chart.values.reserve(pieces.size());
    for (std::string_view piece : pieces) {
        chart.values.push_back(DecimalNumberOrZero(piece));
    }
}

}  // namespace rawdata
