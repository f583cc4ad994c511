#pragma once

#include "hidbridge/CommStatus.h"
#include "protocol/TouchRecords.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Touch reports of the plain register-map chips and the replay of their logged copies. Every
// point is four bytes ([event in bits 7-6, X bits 11-8], [X bits 7-0], [touch id in bits 7-4,
// Y bits 11-8], [Y bits 7-0]), followed in the six-byte layouts by [area] and [weight].
namespace plaintouch {

// Tarvo: count in bits 1-0 of byte 0, points of four bytes from byte 1. Qindo: gesture in byte 0,
// count in bits 3-0 of byte 1, points of six bytes from byte 2.
enum class Layout { Tarvo, Qindo };

// Decodes a report as read (only points whose bytes were read are looked at), by the point-order
// rule of bPointId. A Qindo count above 11 leaves the frame cleared and gives 12.
CommStatus decodeReport(Layout layout, std::span<const std::uint8_t> report, TouchFrame* frame);

// Decodes the six-byte records of an Orvex reply: up to nMaxPoints and at most ten, stopping at the
// first record whose touch id is 11 or more; points go by touch id. The copy gets the decoded
// records alone. frame and raw are expected cleared.
void decodeOrvexRecords(std::span<const std::uint8_t> data, RawTouchCopy* raw, TouchFrame* frame);

// The bytes of a logged line: the hex number after the "x" of each blank-separated field.
std::vector<std::uint8_t> logBytes(const std::string& line);

// Log-line parsers: the line holds the bytes of one raw copy as hex numbers after an "x". The frame
// is cleared first; a line with too few bytes for what it announces, a count above 11 or (by
// touch id) a touch id of 11 or more gives 12. Fields land where the live read puts them.
CommStatus parseLine(Layout layout, const std::string& line, TouchFrame* frame);
// An Orvex copy holds bare six-byte records: a partial record gives 12.
CommStatus parseOrvexLine(const std::string& line, TouchFrame* frame);

}  // namespace plaintouch
