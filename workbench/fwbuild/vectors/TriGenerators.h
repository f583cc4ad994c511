#pragma once

#include "fwbuild/vectors/TriTable.h"
#include "fwbuild/vectors/TriVectorFile.h"

#include <cstdint>

// The two generated parts of a vector file, for any chip's table.

// The length field for value (image length - 1), from the table's start values. Bits above the
// table's top bit are not sent.
void AddLengthField(TriVectorFile& file, const TriDirectionTable& table, std::uint32_t value);

// The byte group of byte number index of count, continuing the file's counters.
void AddByteGroup(TriVectorFile& file, const TriDirectionTable& table, std::uint8_t byte, std::uint32_t index,
                  std::uint32_t count);

// The wait line after byte number index of count, or none.
const TriLineKind* WaitAfter(const TriWaitRule& rule, std::uint32_t index, std::uint32_t count);
