/*
 * Keeps a running log text near its limit by trimming the front.
 */
#include "shell/debug/DebugLogText.h"

#include <algorithm>

void AppendDebugLog(QString& text, std::span<const std::uint8_t> bytes) {
    const auto added = static_cast<qsizetype>(bytes.size());
    if (text.size() + added > kDebugLogLimit) {
        // With 5100 characters kept and 30 bytes coming, 30 characters go.
        text.remove(0, std::min(added, text.size()));
    }
    for (const std::uint8_t byte : bytes) {
        if (byte == '\r' || byte == '\n') {
            text += QLatin1String("\r\n");
        } else {
            text += QChar(QLatin1Char(static_cast<char>(byte)));
        }
    }
}
