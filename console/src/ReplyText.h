#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the console prints for a reply: a line break, the reply with each line feed shown as
// "\r\n" and each carriage return as "\r\n\r\n", and a line break before a fresh prompt.
//
// With escapeControls (the console writes to a terminal) every other control character is shown
// as "\xNN" for each of its bytes instead of being passed on, so a reply cannot clear the screen,
// retitle the window or make the terminal type an answer into the console's input. Tab stays as
// it is. Control characters are C0 (0x00-0x1F), DEL and C1 (U+0080-U+009F, in UTF-8 C2 80-C2 9F);
// bytes that are not part of well-formed UTF-8 are escaped too, since a terminal not in UTF-8 mode
// takes 0x80-0x9F as C1 controls. Well-formed UTF-8 text passes unchanged.
std::string FormatReply(std::span<const std::uint8_t> text, bool escapeControls = false);

// The prompt, printed before every line is read and after every reply.
inline constexpr std::string_view kPrompt = ">>";
