#pragma once

#include "core/ProtocolIndex.h"
#include "protocol/CComm.h"

#include <array>
#include <memory>
#include <string_view>

// The protocol objects in protocol-index order: 0 CComm_Corvana, 1 CComm_Qindo, 2 CComm_Velmar,
// 3 CComm_Velmar_Tarvo, 4 CComm_Win7, 5 CComm_Orvex, 6 CComm_KZT_Protocol. Each starts with no
// device, flag 0, slave address 0x70, interface I2C.
std::array<std::unique_ptr<CComm>, kProtocolCount> CreateProtocolTable();

// The name a protocol index is shown under ("KZT_26Bytes", "IIC Standard", ...); empty for an
// index out of range.
std::string_view ProtocolName(int index);
