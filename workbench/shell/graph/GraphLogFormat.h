#pragma once

#include "protocol/TouchRecords.h"

#include <span>
#include <string>
#include <vector>

class CComm;

// The texts of the graph page's packet list and of its two logs. Byte for byte what the logs hold,
// so the protocol layer's log-line parsers read them back.

// A report's bytes as the list and the logs show them: "0x%02x " for each of its length bytes.
std::string RawPacketText(const RawTouchCopy& raw);

// The blank-separated pieces of a raw text, one byte each, for the list's 64-column layout; at most
// 64 (the list's columns).
std::vector<std::string> RawTextPieces(const std::string& text);

// A list row as text again: its cells from the first, each followed by one blank, up to the first
// empty cell, at most 64 cells.
std::string ListRowText(std::span<const std::string> cells);

// The row text decoded again by the protocol object into a frame of its own; an empty frame when
// the object rejects the text or there is none.
TouchFrame DecodeLogText(CComm* comm, const std::string& text);

// "Save Log" lines, CRLF-terminated. As packets: the row text. As coordinates: per point slot
// "P%d: %-6d %-6d Weight: %-3d, Area: %-3d   " of the slot number, x, y, the extra bits (shown as
// "Weight") and the weight byte (shown as "Area").
std::string ListPacketLine(const std::string& rowText);
std::string ListCoordinateLine(const TouchFrame& frame, int slotCount);

// Report log lines, LF-terminated. As packets: the raw text. As coordinates: per point slot
// "P%d: %-6d %-6d    " of the slot number, x and y.
std::string ReportPacketLine(const std::string& rawText);
std::string ReportCoordinateLine(const TouchFrame& frame, int slotCount);
