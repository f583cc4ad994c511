#pragma once

#include <cstddef>
#include <span>

namespace romflat {

// What makes a HEX text unfit to be handed on as a whole file.
enum class HexProblem {
    None,
    NoColon,           // a line (an empty one included) does not begin with ":"
    BadDigit,          // a character after ":" that is not a hex digit
    WrongLength,       // the line is not exactly as long as its byte count says
    BadChecksum,       // the record's bytes do not sum to 0 modulo 256
    UnknownType,       // a record type other than 00 to 05
    BadAddressRecord,  // an end, address or start record with the wrong byte count
    NoEndRecord,       // the text ends without an end-of-file record
};

struct HexCheckResult {
    HexProblem problem = HexProblem::None;
    // The 1-based line the problem is on; for NoEndRecord the number of lines read.
    std::size_t line = 0;

    bool ok() const { return problem == HexProblem::None; }
};

// Checks a whole Intel HEX text strictly, record by record up to its end-of-file record: every
// line is ":" and hex digits only, exactly as long as its byte count says, with a checksum that
// holds (the end record's too). Data (00), end (01), extended segment and linear address (02,
// 04) and start address (03, 05) records are allowed; the end record must come. What follows
// the end record is not looked at. Lines end at a line feed, a carriage return, or both together.
//
// HexParser reads more leniently (only the shape of a line, no end record needed) because the
// converter always has; this is the check for a file that is to be trusted as complete.
HexCheckResult CheckHexText(std::span<const char> text);

// A short English phrase for the problem ("checksum error"), without the line.
const char* HexProblemText(HexProblem problem);

}  // namespace romflat
