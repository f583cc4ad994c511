/*
 * Builds the protocol objects and gives the display name for the same indices. The two lists are
 * matched by position alone, so an entry moved or added in one needs the same change in the other.
 */
#include "protocol/ProtocolTable.h"

#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"
#include "protocol/CComm_Orvex.h"
#include "protocol/CComm_Qindo.h"
#include "protocol/CComm_Velmar.h"
#include "protocol/CComm_Velmar_Tarvo.h"
#include "protocol/CComm_Win7.h"

std::array<std::unique_ptr<CComm>, kProtocolCount> CreateProtocolTable() {
    return {std::make_unique<CComm_Corvana>(),     std::make_unique<CComm_Qindo>(),
            std::make_unique<CComm_Velmar>(),      std::make_unique<CComm_Velmar_Tarvo>(),
            std::make_unique<CComm_Win7>(),        std::make_unique<CComm_Orvex>(),
            std::make_unique<CComm_KZT_Protocol>()};
}

std::string_view ProtocolName(int index) {
    static constexpr std::array<std::string_view, kProtocolCount> names{
        "KZT_26Bytes", "IIC Standard",   "KZT_26Bytes_B", "KZT_26Bytes_C",
        "WIN7",        "IIC Standard_B", "KZT_Protocol"};
    // The range check runs before the cast, since -1 as std::size_t would become a huge index.
    return index >= 0 && index < kProtocolCount ? names[static_cast<std::size_t>(index)] : std::string_view{};
}
