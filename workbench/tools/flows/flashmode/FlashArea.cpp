/*
 * Sends an erase, a block write or a block read to the main or the information flash command of
 * CComm, as the area says. Writes and reads are range-checked before address and count are
 * narrowed to 16 bits, and the command's status is returned unchanged.
 */
#include "tools/flows/flashmode/FlashArea.h"

#include "hidbridge/CommStatus.h"

namespace {

// Addresses and counts travel as 16 bits: anything wider is refused here rather than wrapped.
bool fits(std::uint32_t address, std::size_t length) {
    // An empty block is refused as well. 0xFFFF is the largest count, since 0x10000 would narrow
    // to 0.
    return length > 0 && length <= 0xFFFF && address <= 0xFFFF;
}

}  // namespace

CommStatus EraseFlashArea(CComm& comm, FlashArea area) {
    return area == FlashArea::Main ? comm.EraseMainFlash() : comm.EraseInfoFlash();
}

CommStatus WriteFlashBlock(CComm& comm, FlashArea area, std::uint32_t address,
                           std::span<const std::uint8_t> data) {
    if (!fits(address, data.size())) {
        return comm_status::kInvalidParameter;
    }
    const auto a = static_cast<std::uint16_t>(address);
    const auto n = static_cast<std::uint16_t>(data.size());
    // The write commands take the count before the address, the read commands the address first;
    // both are 16 bits wide, so a swap would still compile.
    return area == FlashArea::Main ? comm.WriteMainFlash(n, a, data.data())
                                   : comm.WriteInfoFlash(n, a, data.data());
}

CommStatus ReadFlashBlock(CComm& comm, FlashArea area, std::uint32_t address, std::span<std::uint8_t> out) {
    if (!fits(address, out.size())) {
        return comm_status::kInvalidParameter;
    }
    const auto a = static_cast<std::uint16_t>(address);
    const auto n = static_cast<std::uint16_t>(out.size());
    return area == FlashArea::Main ? comm.ReadMainFlash(a, n, out.data())
                                   : comm.ReadInfoFlash(a, n, out.data());
}
