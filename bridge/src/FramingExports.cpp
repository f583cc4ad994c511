/*
 * Gives C callers the report checksum and a check of the first reply slot, taken as all 0xFF
 * without a runtime.
 */
#include "Exports.h"

using namespace hidbridge;

extern "C" {

uint8_t GetChecksum(const uint8_t* data, uint32_t len) {
    if (!data) {
        return 1;
    }
    return checksum(data, len);
}

uint8_t CheckResponse(void) {
    auto rt = acquireRuntime();
    Report first;
    if (rt) {
        first = rt->slots().first();
    } else {
        first.fill(0xFF);
    }
    return static_cast<uint8_t>(checkAcknowledgement(first));
}

}  // extern "C"
