#pragma once

// Shared by the files that define the library's C exports.

#include "Library.h"
#include "Report.h"
#include "Transaction.h"

#include "hidbridge.h"

#include <initializer_list>

namespace hidbridge {

// A request with the given payload bytes.
inline Report request(std::uint8_t command, std::initializer_list<std::uint8_t> payload = {}) {
    return buildRequest(command, std::span(payload.begin(), payload.size()));
}

}  // namespace hidbridge
