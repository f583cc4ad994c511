// libFuzzer target for the HEX parser. The first input byte chooses a piece size; the rest is the
// HEX text, parsed once whole and once in pieces. Both parses must agree, and the image must stay
// inside its 64 KiB.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "romflat/HexParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 61;
    const std::span<const char> text(reinterpret_cast<const char*>(data + 1), size - 1);

    romflat::HexParser whole;
    whole.feed(text);
    const romflat::ParseStatus status = whole.finish();

    romflat::HexParser pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        pieces.feed(text.subspan(at, std::min(piece, text.size() - at)));
    }
    const romflat::ParseStatus piecesStatus = pieces.finish();

    const auto a = whole.image();
    const auto b = pieces.image();
    if (status != piecesStatus || whole.lineNumber() != pieces.lineNumber() || a.size() != b.size() ||
        !std::equal(a.begin(), a.end(), b.begin()) || a.size() > romflat::kImageSize) {
        std::abort();
    }
    return 0;
}
