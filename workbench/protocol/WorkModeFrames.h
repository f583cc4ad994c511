#pragma once

#include "protocol/CComm.h"

// Work-mode register frames (command 0xFC) shared by the framed variants. The variants differ
// only in whether the command byte takes part in the check byte.
namespace workmode {

enum class CheckRule {
    WithCommand,     // check = 0xFC xor register byte xor value
    WithoutCommand,  // check = register byte xor value
};

// Writes 0xFC, reg + 0x40 and reads the value and its check.
CommStatus read(CComm& comm, CheckRule rule, std::uint8_t reg, std::uint8_t* value);
// Writes 0xFC, reg, value, check.
CommStatus write(CComm& comm, CheckRule rule, std::uint8_t reg, std::uint8_t value);

}  // namespace workmode
