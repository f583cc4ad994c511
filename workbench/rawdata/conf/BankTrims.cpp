#include "rawdata/conf/BankTrims.h"

namespace rawdata {

std::optional<std::uint8_t> ReadBankTrims(ConfReader& reader, std::uint32_t /*tx*/, std::uint32_t rx) {
    if (!ReadPlainRxTrims(reader, rx)) {
        return std::nullopt;
    }
    return std::uint8_t{0};
}

}  // namespace rawdata
