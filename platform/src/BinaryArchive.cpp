/*
 * Packs integers and raw bytes into a byte vector, lowest byte first whatever the machine's own
 * order, and unpacks them again. The stream holds no types or lengths, so reads must repeat the
 * order and sizes of the writes. Reads share one position, and one that runs short makes the later
 * ones fail too, so the last result of a sequence tells whether all of it was read.
 */
#include "platform/BinaryArchive.h"

#include <algorithm>

namespace platform {

namespace {

template <typename T>
void appendLittleEndian(std::vector<std::uint8_t>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
}

template <typename T>
T fromLittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Widened before the shift, since a byte promoted to int could overflow at 24 bits. The
        // bytes 0x34, 0x12 give 0x34 | 0x1200 = 0x1234.
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return static_cast<T>(value);
}

}  // namespace

void ArchiveWriter::writeU8(std::uint8_t value) {
    bytes_.push_back(value);
}

void ArchiveWriter::writeU16(std::uint16_t value) {
    appendLittleEndian(bytes_, value);
}

void ArchiveWriter::writeU32(std::uint32_t value) {
    appendLittleEndian(bytes_, value);
}

void ArchiveWriter::writeI32(std::int32_t value) {
    appendLittleEndian(bytes_, static_cast<std::uint32_t>(value));
}

void ArchiveWriter::writeBytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// A read past the end leaves the position alone but clears ok_, so even a smaller read that would
// still fit fails afterwards.
std::span<const std::uint8_t> ArchiveReader::take(std::size_t n) {
    if (!ok_ || n > remaining()) {
        ok_ = false;
        return {};
    }
    const auto piece = data_.subspan(pos_, n);
    pos_ += n;
    return piece;
}

bool ArchiveReader::readU8(std::uint8_t& value) {
    const auto piece = take(1);
    if (piece.empty()) {
        return false;
    }
    value = piece[0];
    return true;
}

bool ArchiveReader::readU16(std::uint16_t& value) {
    const auto piece = take(sizeof value);
    if (piece.empty()) {
        return false;
    }
    value = fromLittleEndian<std::uint16_t>(piece);
    return true;
}

bool ArchiveReader::readU32(std::uint32_t& value) {
    const auto piece = take(sizeof value);
    if (piece.empty()) {
        return false;
    }
    value = fromLittleEndian<std::uint32_t>(piece);
    return true;
}

bool ArchiveReader::readI32(std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!readU32(raw)) {
        return false;
    }
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool ArchiveReader::readBytes(std::span<std::uint8_t> out) {
    // take(0) returns an empty span, which the check below would mistake for a failure.
    if (out.empty()) {
        return ok_;
    }
    const auto piece = take(out.size());
    if (piece.empty()) {
        return false;
    }
    std::copy(piece.begin(), piece.end(), out.begin());
    return true;
}

}  // namespace platform
