#include "ReplyText.h"

std::string FormatReply(std::span<const std::uint8_t> text) {
    std::string out = "\r\n";
    out.reserve(text.size() * 2 + 6);
    for (const std::uint8_t byte : text) {
        switch (byte) {
            case 0x0A:
                out += "\r\n";
                break;
            case 0x0D:
                out += "\r\n\r\n";
                break;
            default:
                out += static_cast<char>(byte);
                break;
        }
    }
    out += "\r\n";
    out += kPrompt;
    return out;
}
