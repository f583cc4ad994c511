#pragma once

#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace rawdata {

// The Tx-order grid of the M-Cap configuration page: one row per used Tx channel, the columns
// "Panel" (the channel, from 1) and "Tx No" (its scan order entry, 255 when not set).
class TxOrderTable {
public:
    static constexpr std::uint8_t kNotSet = 0xFF;
    enum Column { kPanelColumn = 0, kTxNoColumn = 1 };

    TxOrderTable() { entries_.fill(kNotSet); }

    std::span<const std::uint8_t, kMaxChannels> Entries() const { return entries_; }
    std::uint8_t Entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    // Takes the entries of the first count channels (what "Get Conf All" read).
    void CopyFrom(std::span<const std::uint8_t> order, std::uint32_t count);

    // The text of a cell: the channel number in "Panel" and the entry in "Tx No" for the rows of
    // the used Tx channels, empty otherwise (and for entries not set).
    std::string CellText(int row, int column, std::uint32_t txCount) const;
    // Only "Tx No" cells of used Tx channels take an edit.
    static bool Editable(int row, int column, std::uint32_t txCount);

    // What an ended edit asks for.
    struct EditResult {
        enum Kind {
            Write,      // the whole table goes to the chip
            Duplicate,  // two rows have the same entry: the message for them, nothing written
            Refused,    // not an order value (outside 0 to 254): the entry is kept, nothing written
        } kind = Write;
        int firstRow = 0;  // the duplicate rows, numbered from 1
        int secondRow = 0;
    };
    // An edit of a "Tx No" cell of a used Tx channel: an empty text clears the entry (255), any
    // other text is read as a decimal number (a text that is no number gives 0); then the entries
    // are checked for duplicates. An edit of any other cell writes the table as it is.
    EditResult EndEdit(int row, int column, std::string_view text, std::uint32_t txCount);

    // The first pair of used rows i < j with the same entry (not 255), numbered from 1.
    std::optional<std::pair<int, int>> FindDuplicate(std::uint32_t txCount) const;

private:
    std::array<std::uint8_t, kMaxChannels> entries_{};
};

// "Tx order setting is invalid, please check R<first> and R<second>!"
std::string TxOrderDuplicateMessage(int firstRow, int secondRow);

}  // namespace rawdata
