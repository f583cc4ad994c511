/*
 * Narrows the typed text to Latin-1 bytes and leaves the parsing and saturation to the core
 * scanner.
 */
#include "shell/settings/HexEntry.h"

std::optional<std::uint64_t> ReadHexEntry(const QString& text) {
    return ScanUnsignedHexSaturating(text.trimmed().toLatin1().toStdString());
}
