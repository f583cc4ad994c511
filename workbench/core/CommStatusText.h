#pragma once

#include "hidbridge/CommStatus.h"

#include <array>
#include <string>
#include <string_view>

// The texts of the named statuses 0 to 15, "Comm OK." to "Device Closed!".
extern const std::array<std::string_view, comm_status::kNamedCount> g_CommStatusText;

// The text of a status code. The bridge passes the board's own error codes through, so any value
// can arrive here: a code without a text of its own gets a generic one naming the code. Look
// codes up only through this function.
std::string CommStatusText(int code);
