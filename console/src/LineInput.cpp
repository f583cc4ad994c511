/*
 * Collects a line one byte at a time, counting each byte before the line feed but storing only the
 * first kMaxKeptLength.
 */
#include "LineInput.h"

std::optional<InputLine> ReadInputLine(std::FILE* in) {
    InputLine line;
    bool readAny = false;
    bool lastWasCarriageReturn = false;
    for (;;) {
        const int c = std::getc(in);
        if (c == EOF) {
            if (!readAny) {
                return std::nullopt;
            }
            break;
        }
        readAny = true;
        if (c == '\n') {
            if (lastWasCarriageReturn) {
                --line.length;
                // With 1023 bytes before "\r\n" the '\r' was counted but not stored, so only
                // length drops.
                if (line.text.size() > line.length) {
                    line.text.pop_back();
                }
            }
            break;
        }
        if (line.text.size() < kMaxKeptLength) {
            line.text += static_cast<char>(c);
        }
        ++line.length;
        lastWasCarriageReturn = c == '\r';
    }
    return line;
}
