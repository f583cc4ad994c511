#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the console prints for a reply: a line break, the reply with each line feed shown as
// "\r\n" and each carriage return as "\r\n\r\n", and a line break before a fresh prompt.
std::string FormatReply(std::span<const std::uint8_t> text);

// The prompt, printed before every line is read and after every reply.
inline constexpr std::string_view kPrompt = ">>";
