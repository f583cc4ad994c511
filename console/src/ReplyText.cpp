/*
 * Turns reply bytes into console text in a single pass. Line breaks are handled first, in either
 * mode; with escaping on, other bytes are copied if printable ASCII or tab, copied as a whole
 * UTF-8 sequence when multiByteLength accepts one, or else written in hex.
 */
#include "ReplyText.h"

#include <cstddef>

namespace {

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence of two or more bytes starting at text[at] (no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0 when there is none.
std::size_t multiByteLength(std::span<const std::uint8_t> text, std::size_t at) {
    const std::uint8_t lead = text[at];
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte's range depends on the lead: E0 9F BF would be U+07FF, which fits
        // two bytes, and ED A0 80 would be the surrogate U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so text[at + 1] is not read past the end.
    if (text.size() - at < length || text[at + 1] < low || text[at + 1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(text[at + i])) {
            return 0;
        }
    }
    return length;
}

void appendEscaped(std::string& out, std::uint8_t byte) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

}  // namespace

std::string FormatReply(std::span<const std::uint8_t> text, bool escapeControls) {
    std::string out = "\r\n";
    // A byte grows to four characters at most; the 6 covers both line breaks and the prompt.
    out.reserve(text.size() * 4 + 6);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t byte = text[i];
        if (byte == 0x0A) {
            out += "\r\n";
        } else if (byte == 0x0D) {
            out += "\r\n\r\n";
        } else if (!escapeControls || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            out += static_cast<char>(byte);
        } else if (const std::size_t length = byte >= 0x80 ? multiByteLength(text, i) : 0;
                   length != 0 && !(byte == 0xC2 && text[i + 1] <= 0x9F)) {
            out.append(reinterpret_cast<const char*>(text.data() + i), length);
            // Stops on the sequence's last byte, since the loop's own ++i steps past it.
            i += length - 1;
        } else {
            appendEscaped(out, byte);
            // A C1 control in UTF-8 is escaped as a whole.
            if (length == 2) {
                // Consumes the second byte too, so C2 85 becomes "\xc2\x85"; for a malformed byte,
                // length is 0 and the next byte is examined afresh.
                appendEscaped(out, text[++i]);
            }
        }
    }
    out += "\r\n";
    out += kPrompt;
    return out;
}
