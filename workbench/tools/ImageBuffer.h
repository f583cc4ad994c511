#pragma once

#include <array>
#include <cstdint>
#include <span>

// A firmware image as the tools load it and the flows send it: a length (0 to 65,536; 0 means no
// image) and 64 KB of data from offset 0. Bytes beyond the length are 0x00 after every load; some
// flows read or write past the length (padding, whole-area writes) and may leave bytes there.
inline constexpr std::uint32_t kImageCapacity = 65536;

struct ImageBuffer {
    std::uint32_t length = 0;
    std::array<std::uint8_t, kImageCapacity> data{};

    std::span<const std::uint8_t> Bytes() const { return {data.data(), length}; }
    friend bool operator==(const ImageBuffer&, const ImageBuffer&) = default;
};
