#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A bitmap as one block, laid out the way a device-independent bitmap is handed to drawing code:
// a 40-byte header, then the pixel rows, the picture's bottom row first, each row padded to a
// multiple of 4 bytes; no colour table.
//
// Header (little-endian): 0 header size (40), 4 width (i32), 8 height (i32, positive: bottom-up),
// 12 planes (u16, 1), 14 bits per pixel (u16), 16 compression (0), 20 image size (stride x
// height), 24-39 resolutions and colour counts (0).
class PackedDib {
public:
    static constexpr std::size_t kHeaderSize = 40;
    // The largest pixel area a block may have (about 89 megapixels at 24 bits). Sizes are worked
    // out in 64 bits and held against this before anything is allocated, so a picture or a zoom
    // too large for it is refused instead of wrapping round into a block too short for its rows.
    static constexpr std::uint64_t kMaxImageBytes = std::uint64_t{256} << 20;

    // A block of width x height pixels at bitCount bits with every pixel byte 0; null when a
    // dimension is negative, the block would pass the cap, or memory runs out.
    static std::unique_ptr<PackedDib> Create(std::int64_t width, std::int64_t height, unsigned bitCount);
    // A block whose header is a copy of model's with width, height and image size replaced, at
    // model's bit count; pixel bytes 0. Null as for Create.
    static std::unique_ptr<PackedDib> CreateLike(const PackedDib& model, std::int64_t width,
                                                 std::int64_t height);
    // The same for a caller that writes every pixel itself (a scaled or turned copy): the pixel
    // bytes are left as the memory had them, only the padding at the end of each row is 0, so a
    // large block costs no pass that the caller's own would overwrite.
    static std::unique_ptr<PackedDib> CreateLikeForOverwrite(const PackedDib& model, std::int64_t width,
                                                             std::int64_t height);
    // An exact copy of the block; null when memory runs out.
    std::unique_ptr<PackedDib> Clone() const;

    // Large blocks are kept when their bitmaps go, for the next blocks of about their size (the
    // steps of a gesture); this gives them back to the system.
    static void ReleaseKeptBlocks();

    std::int32_t Width() const { return ReadI32(4); }
    std::int32_t Height() const { return ReadI32(8); }
    unsigned BitCount() const { return ReadU16(14); }
    std::uint32_t ImageSize() const { return static_cast<std::uint32_t>(ReadI32(20)); }

    std::span<const std::uint8_t> Block() const { return {m_block.get(), m_size}; }
    std::span<std::uint8_t> Pixels() { return std::span(m_block.get(), m_size).subspan(kHeaderSize); }
    std::span<const std::uint8_t> Pixels() const {
        return std::span<const std::uint8_t>(m_block.get(), m_size).subspan(kHeaderSize);
    }

    // True when the block holds every row of a 24-bit bitmap of its width and height, so the
    // 24-bit operations may read it.
    bool Holds24BitRows() const;

private:
    struct Key {};

public:
    PackedDib(Key, std::unique_ptr<std::uint8_t[]> block, std::size_t size, std::size_t capacity)
        : m_block(std::move(block)), m_size(size), m_capacity(capacity) {}
    ~PackedDib();
    PackedDib(const PackedDib&) = delete;
    PackedDib& operator=(const PackedDib&) = delete;

private:
    // zeroed: every byte 0; otherwise as the memory had them.
    static std::unique_ptr<PackedDib> Allocate(std::size_t bytes, bool zeroed);
    static std::unique_ptr<PackedDib> Make(std::int64_t width, std::int64_t height, unsigned bitCount,
                                           bool zeroed);
    std::unique_ptr<PackedDib> MakeLike(std::int64_t width, std::int64_t height, bool zeroed) const;

    std::int32_t ReadI32(std::size_t offset) const;
    unsigned ReadU16(std::size_t offset) const;
    void WriteU32(std::size_t offset, std::uint32_t value);
    void WriteU16(std::size_t offset, std::uint16_t value);
    void SetGeometry(std::uint32_t width, std::uint32_t height, std::uint32_t imageSize);

    std::unique_ptr<std::uint8_t[]> m_block;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;  // bytes m_block holds, m_size or more
};

// Bytes per row of a bitmap of that width: rows are padded to whole 32-bit words.
std::uint64_t DibStride(std::uint64_t width, unsigned bitCount);

// Stride x height, in 64 bits; nothing when that passes PackedDib::kMaxImageBytes or a dimension
// does not fit a signed 32-bit header field.
std::optional<std::uint64_t> DibImageBytes(std::uint64_t width, std::uint64_t height, unsigned bitCount);
