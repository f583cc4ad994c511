/*
 * Builds bitmaps as single memory blocks and recycles the large ones. Make checks the dimensions
 * and works out the size, Allocate finds the memory, and the header is then written field by
 * field; MakeLike lays another bitmap's header over the result. A destroyed bitmap may hand its
 * block to a store shared by the whole process, from which Allocate draws first, and a mutex
 * guards that store. Refused sizes and exhausted memory come back as null or an empty optional.
 */
#include "shell/picture/PackedDib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// Large blocks given back, kept for the next ones. A step of a turning or pinching gesture makes
// new blocks about as large as the ones it replaces, and memory fresh from the system costs a
// page fault for every page of it, half of such a step's time. So a large block is made up to
// twice as large as asked (a picture zoomed some steps further fits into it) and, when its
// picture goes, kept for the next block that fits. Two blocks are kept at most, none beyond
// kKeptUpTo, until ReleaseKeptBlocks.
constexpr std::size_t kKeptFrom = std::size_t{1} << 20;
// Also caps the doubling in Allocate, so that a block made there still qualifies for keeping: a
// request for 30 MiB gets 48 MiB, not 60.
constexpr std::size_t kKeptUpTo = std::size_t{48} << 20;
constexpr std::size_t kKeptBlocks = 2;

// Carries the capacity along because the array pointer does not know its length. A null block
// means nothing suitable was kept.
struct KeptBlock {
    std::unique_ptr<std::uint8_t[]> block;
    std::size_t capacity = 0;
};

class KeptBlocks {
public:
    // The smallest kept block of at least bytes, or none.
    KeptBlock Take(std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        auto best = m_blocks.end();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            // The tightest fit wins, leaving bigger blocks for bigger requests: with 10 and 40 MiB
            // kept, a request for 8 MiB takes the 10.
            if (it->capacity >= bytes && (best == m_blocks.end() || it->capacity < best->capacity)) {
                best = it;
            }
        }
        if (best == m_blocks.end()) {
            return {};
        }
        KeptBlock taken = std::move(*best);
        m_blocks.erase(best);
        return taken;
    }

    // Keeps the block, in place of the smallest one kept when there are enough; a block that
    // cannot be kept is freed.
    void Give(KeptBlock block) noexcept {
        std::lock_guard lock(m_mutex);
        if (m_blocks.size() >= kKeptBlocks) {
            auto smallest =
                std::min_element(m_blocks.begin(), m_blocks.end(),
                                 [](const auto& a, const auto& b) { return a.capacity < b.capacity; });
            // The newcomer has to be strictly larger to displace one. With 4 and 10 MiB kept, a 6
            // MiB block replaces the 4, while another 4 MiB block is freed as the parameter goes
            // out of scope.
            if (smallest->capacity >= block.capacity) {
                return;
            }
            m_blocks.erase(smallest);
        }
        // Growing the list can itself run out of memory. This runs from a destructor and is
        // noexcept, so an escaping exception would end the program; losing the block to reuse is
        // harmless.
        try {
            m_blocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
        }
    }

    void Release() {
        // Declared before the lock so that it is destroyed after it: the memory is freed with the
        // mutex already released.
        std::vector<KeptBlock> released;
        std::lock_guard lock(m_mutex);
        released.swap(m_blocks);
    }

private:
    std::mutex m_mutex;
    std::vector<KeptBlock> m_blocks;
};

KeptBlocks& Kept() {
    // Never destroyed: a block may be given back while the program ends.
    static auto* const kept = new KeptBlocks;
    return *kept;
}

}  // namespace

// Rounds the bits up to whole words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
// so 16 bytes.
std::uint64_t DibStride(std::uint64_t width, unsigned bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

std::optional<std::uint64_t> DibImageBytes(std::uint64_t width, std::uint64_t height, unsigned bitCount) {
    constexpr std::uint64_t kMaxDimension = std::numeric_limits<std::int32_t>::max();
    if (width > kMaxDimension || height > kMaxDimension || bitCount == 0 || bitCount > 32) {
        return std::nullopt;
    }
    const std::uint64_t stride = DibStride(width, bitCount);
    // Divides the cap instead of multiplying, so no oversized product is formed; the test for 0
    // guards the division. At 24 bits a width of 10000 has a stride of 30000, which allows 8947
    // rows and refuses 8948.
    if (height != 0 && stride > PackedDib::kMaxImageBytes / height) {
        return std::nullopt;
    }
    return stride * height;
}

std::unique_ptr<PackedDib> PackedDib::Allocate(std::size_t bytes, bool zeroed) {
    try {
        if (bytes < kKeptFrom || bytes > kKeptUpTo) {
            auto block = zeroed ? std::make_unique<std::uint8_t[]>(bytes)
                                : std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
            return std::make_unique<PackedDib>(Key{}, std::move(block), bytes, bytes);
        }
        KeptBlock kept = Kept().Take(bytes);
        if (!kept.block) {
            const std::size_t larger = std::min(bytes * 2, kKeptUpTo);
            try {
                kept = {std::make_unique_for_overwrite<std::uint8_t[]>(larger), larger};
            } catch (const std::bad_alloc&) {
                // Memory may still suffice without the spare half, so the exact size is tried
                // before giving up; a second failure reaches the outer handler and gives null.
                kept = {std::make_unique_for_overwrite<std::uint8_t[]>(bytes), bytes};
            }
        }
        if (zeroed) {
            // A recycled block still holds an earlier picture and a new one is uninitialised.
            // Clearing stops at the requested bytes, as the spare capacity is not part of the
            // bitmap.
            std::memset(kept.block.get(), 0, bytes);
        }
        return std::make_unique<PackedDib>(Key{}, std::move(kept.block), bytes, kept.capacity);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void PackedDib::ReleaseKeptBlocks() {
    Kept().Release();
}

PackedDib::~PackedDib() {
    // Judged by capacity, not by size, since capacity is what the next user can fill. Blocks
    // outside the range are freed with the member.
    if (m_block && m_capacity >= kKeptFrom && m_capacity <= kKeptUpTo) {
        Kept().Give({std::move(m_block), m_capacity});
    }
}

std::unique_ptr<PackedDib> PackedDib::Make(std::int64_t width, std::int64_t height, unsigned bitCount,
                                           bool zeroed) {
    if (width < 0 || height < 0) {
        return nullptr;
    }
    const auto imageBytes =
        DibImageBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), bitCount);
    if (!imageBytes) {
        return nullptr;
    }
    auto dib = Allocate(kHeaderSize + *imageBytes, zeroed);
    if (!dib) {
        return nullptr;
    }
    // Needed even when zeroed is false: the fields not written below, such as compression and
    // resolutions, must read 0 and not what a recycled block held.
    std::fill_n(dib->m_block.get(), kHeaderSize, std::uint8_t{0});
    dib->WriteU32(0, static_cast<std::uint32_t>(kHeaderSize));
    dib->WriteU16(12, 1);
    dib->WriteU16(14, static_cast<std::uint16_t>(bitCount));
    dib->SetGeometry(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                     static_cast<std::uint32_t>(*imageBytes));
    if (!zeroed) {
        // Rows are padded to whole words; the caller writes the pixels, never the padding.
        const std::uint64_t used = (static_cast<std::uint64_t>(width) * bitCount + 7) / 8;
        const std::uint64_t stride = DibStride(static_cast<std::uint64_t>(width), bitCount);
        if (stride > used) {
            std::uint8_t* row = dib->m_block.get() + kHeaderSize;
            for (std::int64_t r = 0; r < height; ++r, row += stride) {
                std::fill(row + used, row + stride, std::uint8_t{0});
            }
        }
    }
    return dib;
}

std::unique_ptr<PackedDib> PackedDib::Create(std::int64_t width, std::int64_t height, unsigned bitCount) {
    return Make(width, height, bitCount, true);
}

std::unique_ptr<PackedDib> PackedDib::MakeLike(std::int64_t width, std::int64_t height, bool zeroed) const {
    auto dib = Make(width, height, BitCount(), zeroed);
    if (!dib) {
        return nullptr;
    }
    // Fetched before the header copy, which overwrites this field with the model's own size;
    // SetGeometry then puts it back.
    const std::uint32_t imageSize = dib->ImageSize();
    std::copy_n(m_block.get(), kHeaderSize, dib->m_block.get());
    dib->SetGeometry(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), imageSize);
    return dib;
}

std::unique_ptr<PackedDib> PackedDib::CreateLike(const PackedDib& model, std::int64_t width,
                                                 std::int64_t height) {
    return model.MakeLike(width, height, true);
}

std::unique_ptr<PackedDib> PackedDib::CreateLikeForOverwrite(const PackedDib& model, std::int64_t width,
                                                             std::int64_t height) {
    return model.MakeLike(width, height, false);
}

std::unique_ptr<PackedDib> PackedDib::Clone() const {
    auto copy = Allocate(m_size, false);
    if (copy) {
        std::copy_n(m_block.get(), m_size, copy->m_block.get());
    }
    return copy;
}

// Calculates with 24 bits whatever the header's bit count says: a 100 x 10 bitmap at 8 bits holds
// 1000 pixel bytes where 3000 are needed, so it fails, while one at 32 bits passes.
bool PackedDib::Holds24BitRows() const {
    if (Width() < 0 || Height() < 0) {
        return false;
    }
    const auto bytes =
        DibImageBytes(static_cast<std::uint64_t>(Width()), static_cast<std::uint64_t>(Height()), 24);
    return bytes && *bytes <= m_size - kHeaderSize;
}

// Assembled unsigned and converted last, so a field with its top bit set comes out negative, which
// Holds24BitRows tests for.
std::int32_t PackedDib::ReadI32(std::size_t offset) const {
    const std::uint32_t value = static_cast<std::uint32_t>(m_block[offset]) |
                                static_cast<std::uint32_t>(m_block[offset + 1]) << 8 |
                                static_cast<std::uint32_t>(m_block[offset + 2]) << 16 |
                                static_cast<std::uint32_t>(m_block[offset + 3]) << 24;
    return static_cast<std::int32_t>(value);
}

unsigned PackedDib::ReadU16(std::size_t offset) const {
    return static_cast<unsigned>(m_block[offset]) | static_cast<unsigned>(m_block[offset + 1]) << 8;
}

void PackedDib::WriteU32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        m_block[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PackedDib::WriteU16(std::size_t offset, std::uint16_t value) {
    m_block[offset] = static_cast<std::uint8_t>(value);
    m_block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// These three fields have to agree with one another and so are written together. The rest of the
// header is left alone, which lets MakeLike keep the model's resolutions.
void PackedDib::SetGeometry(std::uint32_t width, std::uint32_t height, std::uint32_t imageSize) {
    WriteU32(4, width);
    WriteU32(8, height);
    WriteU32(20, imageSize);
}
