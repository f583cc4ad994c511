/*
 * Turns a typed command line into the bytes to write and the number of bytes to read, formats
 * bytes that were read as a line of hex, and picks out what was added to a command box since the
 * last look. The parser goes through the text one character at a time, gathering a token that is
 * taken as a write byte or as the read count, depending on the mode.
 */
#include "tools/regedit/CommandLine.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cstdio>

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isHexText(const std::string& token) {
    return std::ranges::all_of(token, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Example: "W 12 34 R 10" writes 0x12 and 0x34 and reads 16 bytes, as the count is hex too.
// Parsing starts in read mode, so "10" alone is a read count.
class Parser {
public:
    ParsedCommand Run(std::string_view command) {
        for (const char c : command) {
            if (!Step(c)) {
                return Failed();
            }
        }
        // The last token has no separator after it, so it is taken here.
        if (!token_.empty()) {
            if (writeMode_ ? !TakeWriteByte() : !TakeReadCount()) {
                return Failed();
            }
        }
        return std::move(result_);
    }

private:
    bool Step(char c) {
        switch (c) {
            case 'W':
            case 'w':
                writeMode_ = true;
                return true;
            case 'R':
            case 'r':
                if (writeMode_ && !token_.empty() && !TakeWriteByte()) {
                    return false;
                }
                writeMode_ = false;
                return true;
            case ' ':
                // A blank ends a token only in write mode; "R 1 0" gives the count 0x10.
                return !(writeMode_ && !token_.empty()) || TakeWriteByte();
            case '\r':
            case '\n':
            case ':':
                return true;
            default:
                // Letters beyond F get through here and fail as NotHex when the token is taken.
                if (!isLetterOrDigit(c)) {
                    result_.error = CommandError::BadCharacter;
                    return false;
                }
                token_.push_back(c);
                return true;
        }
    }

    // Callers make sure that the token is not empty. One digit is enough: "5" gives 0x05.
    bool TakeWriteByte() {
        if (token_.size() > 2) {
            result_.error = CommandError::LongWriteByte;
            return false;
        }
        if (!isHexText(token_)) {
            result_.error = CommandError::NotHex;
            return false;
        }
        if (result_.write.size() >= kCommandBufferBytes) {
            result_.error = CommandError::TooManyWriteBytes;
            return false;
        }
        result_.write.push_back(static_cast<std::uint8_t>(HexOrZero(token_)));
        token_.clear();
        return true;
    }

    bool TakeReadCount() {
        if (!isHexText(token_)) {
            result_.error = CommandError::NotHex;
            return false;
        }
        // Leading zeros aside, more than three digits is above the buffer whatever they are.
        const auto first = token_.find_first_not_of('0');
        // "0010" becomes "10", which is 16; a token of zeros only becomes "0", a count of none.
        const std::string digits = first == std::string::npos ? std::string("0") : token_.substr(first);
        const std::uint32_t count = digits.size() > 3 ? kCommandBufferBytes + 1 : HexOrZero(digits);
        if (count > kCommandBufferBytes) {
            result_.error = CommandError::ReadCountTooLarge;
            return false;
        }
        result_.readCount = static_cast<std::uint16_t>(count);
        token_.clear();
        return true;
    }

    // Returns the error alone, so bytes gathered before it cannot be sent by mistake.
    ParsedCommand Failed() {
        ParsedCommand failed;
        failed.error = result_.error;
        return failed;
    }

    ParsedCommand result_;
    std::string token_;
    bool writeMode_ = false;
};

}  // namespace

ParsedCommand ParseCommandLine(std::string_view command) {
    return Parser().Run(command);
}

std::string FormatReadBytes(std::span<const std::uint8_t> bytes) {
    std::string line;
    // Three characters per byte plus the line end: 0x0a and 0xff give "0a ff " and CR LF, 8 in
    // all.
    line.reserve(bytes.size() * 3 + 2);
    for (const std::uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x ", b);
        line += digits;
    }
    line += "\r\n";
    return line;
}

// Compares lengths, not contents. After "r 10", the text "r 10\nr 20" yields "\nr 20"; a text that
// is no longer than before yields nothing and becomes the new base.
QString CommandBoxHistory::TakeNewText(const QString& wholeText) {
    const QString command =
        wholeText.size() > m_strCmdSeen.size() ? wholeText.mid(m_strCmdSeen.size()) : QString();
    m_strCmdSeen = wholeText;
    return command;
}
