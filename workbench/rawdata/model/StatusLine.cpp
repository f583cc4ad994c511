/*
 * Pairs a status code's text with an error flag; the page form first rejects codes outside the
 * text table, negative ones included.
 */
#include "rawdata/model/StatusLine.h"

#include "core/CommStatusText.h"

namespace rawdata {

std::optional<StatusLine> PageStatusLine(int code) {
    if (code < 0 || code >= static_cast<int>(g_CommStatusText.size())) {
        return std::nullopt;
    }
    return StatusLine{CommStatusText(code), code != comm_status::kOk};
}

StatusLine EditStatusLine(int code) {
    return StatusLine{CommStatusText(code), code != comm_status::kOk && code != comm_status::kDeviceOpened};
}

}  // namespace rawdata
