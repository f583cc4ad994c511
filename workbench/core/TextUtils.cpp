#include "core/TextUtils.h"

#include "core/NumberText.h"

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
    std::vector<TextLine> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        const std::size_t endingLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({text.substr(0, end), text.substr(end, endingLength)});
        text.remove_prefix(end + endingLength);
    }
    return lines;
}
