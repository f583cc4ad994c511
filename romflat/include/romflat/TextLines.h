#pragma once

#include <cstddef>
#include <span>

namespace romflat {

// One line of a text and where the line after it begins. A line ends at a line feed, a carriage
// return, or a carriage return and line feed together, whichever the file uses (HEX files come
// from tools of every platform, and a file may even mix them); the line end is not part of the
// line. A last line without a line end counts; a text that ends with a line end has no empty line
// after it.
struct TextLine {
    std::span<const char> text;
    std::size_t next = 0;  // the offset of the next line; the text's size after the last one
};

// The line that begins at offset `at` (less than the text's size).
TextLine LineAt(std::span<const char> text, std::size_t at);

// Calls visit(line) for each line of text in order, until it returns false.
template <typename Visit>
void ForEachLine(std::span<const char> text, Visit&& visit) {
    for (std::size_t at = 0; at < text.size();) {
        const TextLine line = LineAt(text, at);
        if (!visit(line.text)) {
            return;
        }
        at = line.next;
    }
}

}  // namespace romflat
