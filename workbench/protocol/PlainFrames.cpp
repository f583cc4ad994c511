/*
 * Builds register frames and hands each one to the bridge in a single KV_IIC_IO call on the device
 * handle of comm. Writes append their data to what header returns, while reads pass that header as
 * the write half and the caller's buffer as the read half. readOnly and writeRaw bypass header, so
 * the panel record has no effect on them.
 */
#include "protocol/PlainFrames.h"

#include "core/Records.h"
#include "hidbridge.h"

#include <algorithm>
#include <vector>

namespace plainframe {

namespace {

// Looked up for every frame, so a change of the panel record takes effect with the next transfer.
bool lengthByte() {
    return g_PanelConf.bLengthByte != 0;
}

std::vector<std::uint8_t> header(std::uint8_t reg, std::uint8_t length) {
    std::vector<std::uint8_t> h{reg};
    if (lengthByte()) {
        h.push_back(length);
    }
    return h;
}

// An empty side becomes a null pointer with size 0. Sizes are narrowed to 16 bits, so neither span
// may exceed 65535 bytes.
CommStatus io(const CComm& comm, std::span<const std::uint8_t> w, std::span<std::uint8_t> r) {
    return static_cast<CommStatus>(
        KV_IIC_IO(comm.m_hDevice, w.empty() ? nullptr : w.data(), static_cast<std::uint16_t>(w.size()),
                  r.empty() ? nullptr : r.data(), static_cast<std::uint16_t>(r.size())));
}

}  // namespace

CommStatus write(const CComm& comm, std::uint8_t reg, std::uint8_t value) {
    const std::uint8_t data[] = {value};
    return writeBlock(comm, reg, data);
}

CommStatus writeBlock(const CComm& comm, std::uint8_t reg, std::span<const std::uint8_t> data) {
    // Only the length byte is narrowed, the data is sent whole: 256 bytes are announced as 0.
    auto frame = header(reg, static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return io(comm, frame, {});
}

CommStatus writeAddress(const CComm& comm, std::uint8_t reg, std::uint8_t length) {
    return io(comm, header(reg, length), {});
}

CommStatus readOnly(const CComm& comm, std::span<std::uint8_t> out) {
    return io(comm, {}, out);
}

CommStatus readBlock(const CComm& comm, std::uint8_t reg, std::span<std::uint8_t> out) {
    return readBlockWithLength(comm, reg, static_cast<std::uint8_t>(out.size()), out);
}

// The announced length may differ from out.size(), which alone sets how many bytes are read. The
// parameter hides the function of the same name here; header still consults the panel record and
// drops the value when the flag is off.
CommStatus readBlockWithLength(const CComm& comm, std::uint8_t reg, std::uint8_t lengthByte,
                               std::span<std::uint8_t> out) {
    return io(comm, header(reg, lengthByte), out);
}

CommStatus writeRaw(const CComm& comm, std::span<const std::uint8_t> bytes) {
    return io(comm, bytes, {});
}

}  // namespace plainframe
