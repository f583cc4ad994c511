/*
 * Converts the link and panel records to and from their 64-byte file image and puts out-of-range
 * fields back to their defaults. Encoding and decoding walk the fields in one fixed order through
 * a byte cursor, so the sequence of calls is itself the file format. Decoding first encodes the
 * current records and lays the input over that image, which lets a short input keep the remaining
 * values. It accepts any value, so the two sanitizing functions must run afterwards, before the
 * fields are used as indexes or divisors.
 */
#include "core/SystemFileFormat.h"
#include "core/ProtocolIndex.h"

#include <algorithm>

namespace {

// Appends at a cursor without checking the bound, so a caller may write at most kSystemFileBytes
// bytes. It holds a reference, and the array must outlive it.
class Writer {
public:
    explicit Writer(SystemFileBytes& bytes) : bytes_(bytes) {}
    void u8(std::uint8_t v) { bytes_[pos_++] = v; }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Shifting takes the lowest byte first whatever the machine's byte order: 0x01020304
            // is stored as 04 03 02 01.
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }

private:
    SystemFileBytes& bytes_;
    std::size_t pos_ = 0;
};

// The counterpart of Writer, with the same unchecked cursor; reads must follow the order of the
// writes.
class Reader {
public:
    explicit Reader(const SystemFileBytes& bytes) : bytes_(bytes) {}
    std::uint8_t u8() { return bytes_[pos_++]; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            // The byte is widened before the shift, since a plain byte would become a signed int
            // and a high bit moved by 24 would land in its sign.
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        }
        return v;
    }

private:
    const SystemFileBytes& bytes_;
    std::size_t pos_ = 0;
};

// Entries in the clock lists of the settings dialog, per interface.
constexpr std::uint8_t kI2cClocks = 5;
constexpr std::uint8_t kSpiClocks = 10;

bool validChannels(std::uint32_t n) {
    return n >= kMinChannels && n <= kMaxChannels;
}

bool validScale(std::uint32_t n) {
    return n >= kMinScale && n <= kMaxScale;
}

// The limits are ints, so they are cast to keep the comparison unsigned; a huge stored value then
// fails the upper bound instead of looking negative.
bool validPoints(std::uint32_t n) {
    return n >= static_cast<std::uint32_t>(kMinTouchPoints) &&
           n <= static_cast<std::uint32_t>(kMaxTouchPoints);
}

// A link field is either unset or an entry of its list.
bool unsetOrBelow(std::uint8_t value, std::uint8_t count) {
    return value == kUnsetLinkField || value < count;
}

// Any interface other than 0, the unset one included, is measured against the longer SPI list.
bool validClock(std::uint8_t clock, std::uint8_t iface) {
    return unsetOrBelow(clock, iface == 0 ? kI2cClocks : kSpiClocks);
}

// The name is kept as a view, not a copy, so callers must pass text that outlives the returned
// list, as the string literals below do.
template <typename T>
void check(bool valid, T& field, T fallback, std::string_view name, std::vector<std::string_view>& replaced) {
    if (!valid) {
        field = fallback;
        replaced.push_back(name);
    }
}

}  // namespace

// A field added, removed or moved here needs the same change in DecodeSystemFile, or every later
// field is read from the wrong offset.
SystemFileBytes EncodeSystemFile(const LinkConf& link, const PanelConf& panel) {
    SystemFileBytes bytes{};
    Writer w(bytes);
    w.u8(link.bOpened);
    w.u8(link.nInterface);
    w.u8(link.nReadMode);
    w.u8(link.nClock);
    w.u8(link.nSlaveAddr);
    w.u8(link.nSpiMode);
    w.u8(link.reserved[0]);
    w.u8(link.reserved[1]);
    w.u32(link.hDevice);
    w.u8(link.nProtocol);
    w.u8(link.nFwMajor);
    w.u8(link.nFwMinor);
    w.u8(link.nMaxPoints);

    w.u32(panel.nOrigin);
    w.u8(panel.bSwapXY);
    w.u8(panel.bPointId);
    w.u8(panel.bLengthByte);
    w.u8(panel.reserved);
    w.u32(panel.nScreenMode);
    w.u32(panel.nTxNum);
    w.u32(panel.nRxNum);
    w.u32(panel.nZoom);
    w.u32(panel.nMaxX);
    w.u32(panel.nMaxY);
    w.u32(panel.nMaxPoints);
    w.u32(panel.nUsbPid);
    w.u32(panel.nUsbVid);
    w.u32(panel.nWin7Mode);
    return bytes;
}

void DecodeSystemFile(std::span<const std::uint8_t> bytes, LinkConf& link, PanelConf& panel) {
    // Starting from the current values means bytes the input lacks decode to what the records
    // already held. A 20-byte input replaces the link record and nOrigin, and nothing else.
    SystemFileBytes merged = EncodeSystemFile(link, panel);
    // The smaller size bounds the copy, so input beyond 64 bytes is ignored.
    std::copy_n(bytes.begin(), std::min(bytes.size(), merged.size()), merged.begin());

    Reader r(merged);
    link.bOpened = r.u8();
    link.nInterface = r.u8();
    link.nReadMode = r.u8();
    link.nClock = r.u8();
    link.nSlaveAddr = r.u8();
    link.nSpiMode = r.u8();
    link.reserved[0] = r.u8();
    link.reserved[1] = r.u8();
    link.hDevice = r.u32();
    link.nProtocol = r.u8();
    link.nFwMajor = r.u8();
    link.nFwMinor = r.u8();
    link.nMaxPoints = r.u8();

    panel.nOrigin = r.u32();
    panel.bSwapXY = r.u8();
    panel.bPointId = r.u8();
    panel.bLengthByte = r.u8();
    panel.reserved = r.u8();
    panel.nScreenMode = r.u32();
    panel.nTxNum = r.u32();
    panel.nRxNum = r.u32();
    panel.nZoom = r.u32();
    panel.nMaxX = r.u32();
    panel.nMaxY = r.u32();
    panel.nMaxPoints = r.u32();
    panel.nUsbPid = r.u32();
    panel.nUsbVid = r.u32();
    panel.nWin7Mode = r.u32();
}

std::vector<std::string_view> SanitizeLinkConf(LinkConf& link) {
    // A default-constructed record supplies the fallbacks, so they follow the initialisers in the
    // struct.
    const LinkConf start;
    std::vector<std::string_view> replaced;
    check(unsetOrBelow(link.nInterface, 3), link.nInterface, start.nInterface, "nInterface", replaced);
    check(unsetOrBelow(link.nReadMode, 2), link.nReadMode, start.nReadMode, "nReadMode", replaced);
    // Runs after the interface check because the limit depends on the repaired interface. Clock 7
    // is reset for interface 0, which has 5 entries, but kept for interface 1, which has 10.
    check(validClock(link.nClock, link.nInterface), link.nClock, start.nClock, "nClock", replaced);
    check(unsetOrBelow(link.nSpiMode, 4), link.nSpiMode, start.nSpiMode, "nSpiMode", replaced);
    // The protocol has no unset value: 0xFF is out of range here and becomes 0.
    check(link.nProtocol < kProtocolCount, link.nProtocol, start.nProtocol, "nProtocol", replaced);
    check(validPoints(link.nMaxPoints), link.nMaxPoints, start.nMaxPoints, "LinkConf.nMaxPoints", replaced);
    return replaced;
}

std::vector<std::string_view> SanitizePanelConf(PanelConf& panel) {
    const PanelConf start;
    std::vector<std::string_view> replaced;
    check(panel.nOrigin < 4, panel.nOrigin, start.nOrigin, "nOrigin", replaced);
    check(panel.nScreenMode < 2, panel.nScreenMode, start.nScreenMode, "nScreenMode", replaced);
    // Channel counts and zoom must not be zero, since MapTouchPoint divides by their product; at
    // the upper limits that is 80 * 65535 = 5242800.
    check(validChannels(panel.nTxNum), panel.nTxNum, start.nTxNum, "nTxNum", replaced);
    check(validChannels(panel.nRxNum), panel.nRxNum, start.nRxNum, "nRxNum", replaced);
    check(validScale(panel.nZoom), panel.nZoom, start.nZoom, "nZoom", replaced);
    // In screen mode 1 the two maxima are the divisors, so the lower limit of 1 keeps the scaling
    // active on both axes.
    check(validScale(panel.nMaxX), panel.nMaxX, start.nMaxX, "nMaxX", replaced);
    check(validScale(panel.nMaxY), panel.nMaxY, start.nMaxY, "nMaxY", replaced);
    check(validPoints(panel.nMaxPoints), panel.nMaxPoints, start.nMaxPoints, "PanelConf.nMaxPoints",
          replaced);
    // USB ids are 16 bits; a larger value would reach the bridge cut short.
    check(panel.nUsbPid <= 0xFFFF, panel.nUsbPid, start.nUsbPid, "nUsbPid", replaced);
    check(panel.nUsbVid <= 0xFFFF, panel.nUsbVid, start.nUsbVid, "nUsbVid", replaced);
    check(panel.nWin7Mode < 2, panel.nWin7Mode, start.nWin7Mode, "nWin7Mode", replaced);
    return replaced;
}
