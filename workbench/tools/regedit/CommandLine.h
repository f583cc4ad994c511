#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The register page's command line: the operator types bytes to write and a count of bytes to read
// ("W: 00 R: 2"), and one bus transfer writes the bytes and then reads the count.
//
// Grammar, one character at a time:
//   W or w       write mode on (a pending token stays pending)
//   R or r       in write mode a pending token becomes the next write byte; write mode off
//   blank        in write mode a pending token becomes the next write byte; otherwise skipped, and
//                the token goes on ("01 02" without W is the one token 0102)
//   CR, LF, ":"  skipped; they do not end a token
//   letter, digit    appended to the token
//   anything else    the command is invalid
// At the end a pending token becomes a write byte in write mode, else the read count. A write byte
// is one or two hex digits; the read count is hex of any length.

// The transfer's two buffers: no command writes or reads more.
inline constexpr std::size_t kCommandBufferBytes = 300;

enum class CommandError {
    None,
    BadCharacter,       // a character outside letters, digits, blank, CR, LF and ":"
    LongWriteByte,      // a write token of more than two characters
    NotHex,             // a token with letters that are no hex digits
    TooManyWriteBytes,  // more than kCommandBufferBytes bytes to write
    ReadCountTooLarge,  // a read count above kCommandBufferBytes
};

struct ParsedCommand {
    CommandError error = CommandError::None;
    std::vector<std::uint8_t> write;
    std::uint16_t readCount = 0;

    bool valid() const { return error == CommandError::None; }
    // Valid, but nothing to write or read: nothing is sent.
    bool sendsNothing() const { return valid() && write.empty() && readCount == 0; }
};

ParsedCommand ParseCommandLine(std::string_view command);

// The output line of the bytes one command read: each as two lowercase hex digits and a blank,
// then CR LF.
std::string FormatReadBytes(std::span<const std::uint8_t> bytes);

// The command box keeps what the operator typed before; each run takes only what lies beyond the
// text of the last run, cut by length alone. After the box was cleared and refilled with less
// text, the run finds nothing new; either way the box's present text becomes the reference.
class CommandBoxHistory {
public:
    QString TakeNewText(const QString& wholeText);
    const QString& SeenText() const { return m_strCmdSeen; }

private:
    QString m_strCmdSeen;
};
