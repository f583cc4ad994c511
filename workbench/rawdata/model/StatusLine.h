#pragma once

#include <optional>
#include <string>

namespace rawdata {

// What the page shows in the status bar for a status code.
struct StatusLine {
    std::string text;
    bool error = false;
    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// A tick's status (the page's own status message): the codes that have a text of their own (below
// 16) are shown, 0 in the normal style and the others as errors; larger codes show nothing.
std::optional<StatusLine> PageStatusLine(int code);

// The result of a trim written from a grid: 0 and 14 ("Device Opened!") in the normal style, the
// others as errors.
StatusLine EditStatusLine(int code);

}  // namespace rawdata
