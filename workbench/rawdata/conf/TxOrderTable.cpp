/*
 * Keeps one scan-order byte per Tx channel and turns grid reads and edits into operations on that
 * array. CopyFrom fills it, CellText shows it, and EndEdit parses, stores and then checks a typed
 * value, returning what the caller has to do next. The table holds no channel count: txCount comes
 * in with each call and decides which rows are shown, edited and compared.
 */
#include "rawdata/conf/TxOrderTable.h"

#include "rawdata/model/TrimEntry.h"

#include <algorithm>

namespace rawdata {

namespace {

std::uint32_t UsedRows(std::uint32_t txCount) {
    return std::min<std::uint32_t>(txCount, kMaxChannels);
}

bool IsUsedRow(int row, std::uint32_t txCount) {
    return row >= 0 && static_cast<std::uint32_t>(row) < UsedRows(txCount);
}

}  // namespace

void TxOrderTable::CopyFrom(std::span<const std::uint8_t> order, std::uint32_t count) {
    // The smallest of source size, count and table size bounds the copy, so neither side is
    // overrun; entries past it keep their old values.
    const std::size_t n = std::min<std::size_t>({order.size(), count, kMaxChannels});
    std::copy_n(order.begin(), n, entries_.begin());
}

std::string TxOrderTable::CellText(int row, int column, std::uint32_t txCount) const {
    if (!IsUsedRow(row, txCount)) {
        return {};
    }
    if (column == kPanelColumn) {
        return std::to_string(row + 1);
    }
    if (column == kTxNoColumn && Entry(row) != kNotSet) {
        return std::to_string(Entry(row));
    }
    return {};
}

bool TxOrderTable::Editable(int row, int column, std::uint32_t txCount) {
    return column == kTxNoColumn && IsUsedRow(row, txCount);
}

TxOrderTable::EditResult TxOrderTable::EndEdit(int row, int column, std::string_view text,
                                               std::uint32_t txCount) {
    if (column != kTxNoColumn || !IsUsedRow(row, txCount)) {
        return {};
    }
    std::uint8_t entry = kNotSet;
    if (!text.empty()) {
        // 255 means "not set" and a byte holds no more: anything else outside 0 to 254 would be
        // stored as some other order.
        const std::int64_t value = ReadCellNumber(text);
        // A typed 255 is refused as well, which leaves empty text as the one way to clear an
        // entry.
        if (value < 0 || value >= kNotSet) {
            return {EditResult::Refused};
        }
        entry = static_cast<std::uint8_t>(value);
    }
    // The entry is stored before the check, so after a Duplicate result the table still holds the
    // new value. Storing 3 at index 4 while index 1 holds 3 returns rows 2 and 5.
    entries_[static_cast<std::size_t>(row)] = entry;
    if (const auto pair = FindDuplicate(txCount)) {
        return {EditResult::Duplicate, pair->first, pair->second};
    }
    return {};
}

std::optional<std::pair<int, int>> TxOrderTable::FindDuplicate(std::uint32_t txCount) const {
    const int n = static_cast<int>(UsedRows(txCount));
    for (int i = 0; i < n; ++i) {
        if (Entry(i) == kNotSet) {
            continue;
        }
        for (int j = i + 1; j < n; ++j) {
            if (Entry(j) == Entry(i)) {
                return std::pair{i + 1, j + 1};
            }
        }
    }
    return std::nullopt;
}

std::string TxOrderDuplicateMessage(int firstRow, int secondRow) {
    return "Tx order setting is invalid, please check R" + std::to_string(firstRow) + " and R" +
           std::to_string(secondRow) + "!";
}

}  // namespace rawdata
