#include "core/TextUtils.h"

#include "core/NumberText.h"
#include "romflat/TextLines.h"

#include <span>

int SplitByBlank(std::string_view text, std::vector<std::string>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    if (!text.empty()) {
        std::size_t blank = text.find(' ');
        if (blank != std::string_view::npos && blank > 0) {
            for (;;) {
                pieces.emplace_back(text.substr(start, blank - start));
                start = blank + 1;
                if (start >= text.size()) {
                    break;
                }
                blank = text.find(' ', start);
                if (blank == std::string_view::npos) {
                    break;
                }
            }
        }
    }
    pieces.emplace_back(text.substr(start));
    return static_cast<int>(pieces.size());
}

int HexTextToInt(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return 0;
    }
    // The 32 bits of the value as an int: "x-1" and "xFFFFFFFF" both give -1.
    return static_cast<int>(HexOrZero(text.substr(x + 1)));
}

std::vector<TextLine> SplitTextLines(std::string_view text) {
    // Where a line ends is romflat's rule, so a file the workbench reads and one the converter
    // reads are cut into the same lines.
    const std::span<const char> all(text.data(), text.size());
    std::vector<TextLine> lines;
    for (std::size_t at = 0; at < text.size();) {
        const romflat::TextLine line = romflat::LineAt(all, at);
        const std::size_t end = at + line.text.size();
        lines.push_back({text.substr(at, end - at), text.substr(end, line.next - end)});
        at = line.next;
    }
    return lines;
}
