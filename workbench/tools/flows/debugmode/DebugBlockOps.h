#pragma once

#include "hidbridge/CommStatus.h"
#include "tools/flows/debugmode/DebugModeSteps.h"

#include <cstdint>

class CComm;

// The chip operations a row of the debug-mode tables names, as plain function pointers, so a table
// row reads as the list of operations its member uses.
namespace debugmode {

using ChipStep = CommStatus (*)(CComm& comm);
using EraseStepOp = CommStatus (*)(CComm& comm, bool main);
using BlockWriteOp = CommStatus (*)(CComm& comm, std::uint16_t length, bool main, std::uint16_t address,
                                    const std::uint8_t* data);
using BlockReadOp = CommStatus (*)(CComm& comm, std::uint16_t length, std::uint16_t address, bool main,
                                   std::uint8_t* out);
using PlaceOp = Place (*)(std::uint32_t offset, bool main);

}  // namespace debugmode
