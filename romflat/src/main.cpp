// romflat: turns an Intel HEX file into a flat binary image of at most 64 KiB.
//
//   romflat src.hex dst.bin
//
// Exit status: 0 image written; -1 (255) usage, a HEX file that is not a regular file or cannot be
// opened or read, or a malformed line; -2 (254) checksum error or a record type other than data and
// end; -3 (253) data beyond 64 KiB; -4 (252) the image could not be written (its destination is the
// HEX file itself, is not a regular file or may not be written). No image is created or changed
// unless the status is 0. Every error leaves one line on standard error that says why; standard
// output carries only the usage line.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "romflat/HexParser.h"
#include "romflat/ImageFile.h"
#include "romflat/InputFile.h"

namespace {

constexpr int kExitImageNotWritten = -4;

void describeFailure(const romflat::HexParser& parser, char* text, std::size_t size) {
    using romflat::ParseFailure;
    switch (parser.failure()) {
        case ParseFailure::NoColon:
            std::snprintf(text, size, "the line does not begin with ':'");
            return;
        case ParseFailure::ShortHeader:
            std::snprintf(text, size, "the line is shorter than a record header");
            return;
        case ParseFailure::ShortRecord:
            std::snprintf(text, size, "the line ends before the data and checksum its byte count needs");
            return;
        case ParseFailure::LongLine:
            std::snprintf(text, size, "the line is longer than %zu characters", romflat::kMaxLineLength);
            return;
        case ParseFailure::BadChecksum:
            std::snprintf(text, size, "checksum error");
            return;
        case ParseFailure::UnsupportedType:
            std::snprintf(text, size, "record type %02X is not converted (only data and end records are)",
                          static_cast<unsigned>(parser.refusedType()));
            return;
        case ParseFailure::BeyondImage:
            std::snprintf(text, size, "the data record ends beyond 64 KiB");
            return;
        case ParseFailure::None:
            break;
    }
    std::snprintf(text, size, "error");
}

const char* describeWriteFailure(const romflat::ImageWriteResult& result) {
    return result.status == romflat::ImageWriteResult::Status::NotRegularFile ? "it is not a regular file"
                                                                              : std::strerror(result.error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("romflat src.hex dst.bin\n", stdout);
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }
    const char* const source = argv[1];
    const char* const destination = argv[2];

    const romflat::InputOpenResult opened = romflat::openInputFile(source);
    if (opened.status == romflat::InputOpenResult::Status::NotRegularFile) {
        std::fprintf(stderr, "romflat: cannot read %s: it is not a regular file\n", source);
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }
    if (!opened.ok()) {
        std::fprintf(stderr, "romflat: cannot open %s: %s\n", source, std::strerror(opened.error));
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }
    std::FILE* const in = opened.file;
    // Writing the image over its own HEX file (under any name, through a link) would destroy the
    // input: refuse before reading anything.
    struct stat sourceInfo {};
    struct stat destinationInfo {};
    if (::fstat(fileno(in), &sourceInfo) == 0 && ::stat(destination, &destinationInfo) == 0 &&
        sourceInfo.st_dev == destinationInfo.st_dev && sourceInfo.st_ino == destinationInfo.st_ino) {
        std::fclose(in);
        std::fprintf(stderr, "romflat: cannot write %s: it is the HEX file itself\n", destination);
        return kExitImageNotWritten;
    }

    romflat::HexParser parser;
    std::array<char, 16384> chunk;
    int readError = 0;
    while (!parser.ended()) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n == 0) {
            if (std::ferror(in) != 0) {
                readError = errno;
            }
            break;
        }
        parser.feed({chunk.data(), n});
    }
    std::fclose(in);
    if (readError != 0) {
        std::fprintf(stderr, "romflat: cannot read %s: %s\n", source, std::strerror(readError));
        return static_cast<int>(romflat::ParseStatus::BadLine);
    }

    const romflat::ParseStatus status = parser.finish();
    if (status != romflat::ParseStatus::Ok) {
        std::array<char, 128> reason;
        describeFailure(parser, reason.data(), reason.size());
        std::fprintf(stderr, "romflat: %s:%zu: %s\n", source, parser.lineNumber(), reason.data());
        return static_cast<int>(status);
    }
    const romflat::ImageWriteResult written = romflat::writeImageFile(destination, parser.image());
    if (!written.ok()) {
        std::fprintf(stderr, "romflat: cannot write %s: %s\n", destination, describeWriteFailure(written));
        return kExitImageNotWritten;
    }
    return 0;
}
