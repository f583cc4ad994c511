#pragma once

#include <cstdint>

// The protocol index (g_LinkConf.nProtocol): the place of a protocol object in the protocol table
// and of its name in the settings dialog's list.
enum ProtocolIndex : std::uint8_t {
    kCorvanaProtocol = 0,      // "KZT_26Bytes"
    kQindoProtocol = 1,        // "IIC Standard"
    kVelmarProtocol = 2,       // "KZT_26Bytes_B"
    kVelmarTarvoProtocol = 3,  // "KZT_26Bytes_C"
    kWin7Protocol = 4,         // "WIN7", the USB touch panel's own reports
    kOrvexProtocol = 5,        // "IIC Standard_B"
    kKztProtocol = 6,          // "KZT_Protocol"
};

inline constexpr int kProtocolCount = 7;

// The plain register-map protocols, whose frames may carry a length byte.
constexpr bool IsPlainRegisterProtocol(int index) {
    return index == kQindoProtocol || index == kVelmarTarvoProtocol || index == kOrvexProtocol;
}
