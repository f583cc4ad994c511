/*
 * Converts reports between bytes, list cells and log lines. RawPacketText makes the text,
 * RawTextPieces cuts it into cells, ListRowText joins cells again, and DecodeLogText turns text
 * into a frame for the coordinate lines. The functions keep no state between calls.
 */
#include "shell/graph/GraphLogFormat.h"

#include "core/TextUtils.h"
#include "protocol/CComm.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kListColumns = 64;

// The format strings use %d, so unsigned coordinates become int first; 0xFFFF prints as 65535.
int AsInt(std::uint32_t value) {
    return static_cast<int>(value);
}

}  // namespace

std::string RawPacketText(const RawTouchCopy& raw) {
    std::string text;
    // Each byte takes five characters, as 10 gives "0x0a " with its blank, so three bytes reserve
    // 15.
    text.reserve(static_cast<std::size_t>(raw.length) * 5);
    char token[8];
    for (int i = 0; i < raw.length; ++i) {
        std::snprintf(token, sizeof token, "0x%02x ", raw.bytes[i]);
        text += token;
    }
    return text;
}

std::vector<std::string> RawTextPieces(const std::string& text) {
    std::vector<std::string> pieces;
    SplitByBlank(text, pieces);
    if (pieces.size() > kListColumns) {
        pieces.resize(kListColumns);
    }
    return pieces;
}

std::string ListRowText(std::span<const std::string> cells) {
    std::string text;
    // Cells "0x01" and "0x02" give "0x01 0x02 ", the same form as RawPacketText, trailing blank
    // included.
    for (std::size_t i = 0; i < cells.size() && i < kListColumns && !cells[i].empty(); ++i) {
        text += cells[i];
        text += ' ';
    }
    return text;
}

TouchFrame DecodeLogText(CComm* comm, const std::string& text) {
    TouchFrame frame;
    if (comm != nullptr) {
        comm->ParsePacketLine(text, &frame);
    }
    return frame;
}

std::string ListPacketLine(const std::string& rowText) {
    return rowText + "\r\n";
}

std::string ListCoordinateLine(const TouchFrame& frame, int slotCount) {
    std::string line;
    char part[96];
    // The smaller bound keeps p inside the frame's slot arrays; a slotCount of 0 leaves just the
    // line end.
    for (int p = 0; p < std::min(slotCount, kTouchSlots); ++p) {
        std::snprintf(part, sizeof part, "P%d: %-6d %-6d Weight: %-3d, Area: %-3d   ", p + 1,
                      AsInt(frame.position[p].x), AsInt(frame.position[p].y), frame.extra[p],
                      frame.weight[p]);
        line += part;
    }
    return line + "\r\n";
}

std::string ReportPacketLine(const std::string& rawText) {
    return rawText + "\n";
}

std::string ReportCoordinateLine(const TouchFrame& frame, int slotCount) {
    std::string line;
    char part[64];
    for (int p = 0; p < std::min(slotCount, kTouchSlots); ++p) {
        std::snprintf(part, sizeof part, "P%d: %-6d %-6d    ", p + 1, AsInt(frame.position[p].x),
                      AsInt(frame.position[p].y));
        line += part;
    }
    return line + "\n";
}
