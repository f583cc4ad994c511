#include "romflat/TextLines.h"

namespace romflat {

TextLine LineAt(std::span<const char> text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
        ++end;
    }
    std::size_t next = end;
    if (next < text.size()) {
        // A carriage return and the line feed right after it are one line end.
        const bool carriageReturn = text[next] == '\r';
        ++next;
        if (carriageReturn && next < text.size() && text[next] == '\n') {
            ++next;
        }
    }
    return {text.subspan(at, end - at), next};
}

}  // namespace romflat
