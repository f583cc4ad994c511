// romflat: turns an Intel HEX file into a flat binary image of at most 64 KiB.
//
//   romflat src.hex dst.bin
//
// Exit status: 0 image written; -1 usage, unreadable HEX file or malformed line; -2 checksum
// error or a record type other than data and end; -3 data beyond 64 KiB; -4 the image could not
// be written. No image is created or changed unless the status is 0.

#include <array>
#include <cstdio>

#include "romflat/HexParser.h"
#include "romflat/ImageFile.h"

namespace {

constexpr int kExitImageNotWritten = -4;

const char* describe(romflat::ParseStatus status) {
    switch (status) {
        case romflat::ParseStatus::BadLine:
            return "not a complete HEX record";
        case romflat::ParseStatus::Checksum:
            return "checksum error or unsupported record type";
        case romflat::ParseStatus::Overflow:
            return "data beyond 64 KiB";
        case romflat::ParseStatus::Ok:
            break;
    }
    return "ok";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("romflat src.hex dst.bin\n", stdout);
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }
    const char* const source = argv[1];
    const char* const destination = argv[2];

    std::FILE* in = std::fopen(source, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "romflat: cannot open %s\n", source);
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }
    romflat::HexParser parser;
    std::array<char, 16384> chunk;
    while (!parser.ended()) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n == 0) {
            break;
        }
        parser.feed({chunk.data(), n});
    }
    const bool readFailed = !parser.ended() && std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) {
        std::fprintf(stderr, "romflat: cannot read %s\n", source);
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }

    const romflat::ParseStatus status = parser.finish();
    if (status != romflat::ParseStatus::Ok) {
        std::fprintf(stderr, "romflat: %s:%zu: %s\n", source, parser.lineNumber(), describe(status));
        return static_cast<int>(status);
    }
    if (!romflat::writeImageFile(destination, parser.image())) {
        std::fprintf(stderr, "romflat: cannot write %s\n", destination);
        return kExitImageNotWritten;
    }
    return 0;
}
