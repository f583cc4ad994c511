/*
 * Turns a status code into its message by indexing a fixed table.
 */
#include "core/CommStatusText.h"

// The position is the code: "Wait Response Timeout!" at index 7 is the text of status 7, so the
// order must stay.
const std::array<std::string_view, comm_status::kNamedCount> g_CommStatusText = {
    "Comm OK.",           "Checksum Error!",        "Invalid Command!",
    "Invalid Parameter!", "IIC Write Error!",       "IIC Read Error!",
    "Write USB Error!",   "Wait Response Timeout!", "Return Packet Error!",
    "No Device!",         "Wait Write Timeout!",    "Read USB Error!",
    "Comm Error!",        "Allocate Buffer Error!", "Device Opened!",
    "Device Closed!",
};

std::string CommStatusText(int code) {
    if (code >= 0 && static_cast<std::size_t>(code) < g_CommStatusText.size()) {
        return std::string(g_CommStatusText[static_cast<std::size_t>(code)]);
    }
    return "Unknown Error (code " + std::to_string(code) + ")!";
}
