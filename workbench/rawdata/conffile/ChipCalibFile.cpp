/*
 * Converts between the chip configuration in memory and its fixed-size file image. ChipCalibFileOf
 * copies the fields and adds the channel counts, which the configuration does not hold; the
 * encoder and the decoder then walk the record in the same order. There are no tags in the stream,
 * so a field moved in one of them must move in the other too.
 */
#include "rawdata/conffile/ChipCalibFile.h"

#include "platform/BinaryArchive.h"

namespace rawdata {

ChipCalibFile ChipCalibFileOf(const ChipConfig& config, std::uint32_t tx, std::uint32_t rx) {
    ChipCalibFile f;
    f.txNum = tx;
    f.rxNum = rx;
    f.chipType = config.chipType;
    f.voltage = config.voltage;
    f.gain = config.gain;
    f.startRx = config.startRx;
    f.txOffset = config.txOffset;
    f.txCap = config.txCap;
    f.rxOffset = config.rxOffset;
    f.rxCap = config.rxCap;
    f.txOrder = config.txOrder;
    f.reserved = config.reserved;
    return f;
}

std::vector<std::uint8_t> EncodeChipCalibFile(const ChipCalibFile& f) {
    // The sizes add up to 8 bytes of counts, 4 single bytes, two blocks of 160, 80 order bytes and
    // 14 reserved: 426.
    platform::ArchiveWriter w;
    w.writeU32(f.txNum);
    w.writeU32(f.rxNum);
    w.writeU8(f.chipType);
    w.writeU8(f.voltage);
    w.writeU8(f.gain);
    w.writeU8(f.startRx);
    for (std::size_t i = 0; i < kMaxChannels; ++i) {
        w.writeU8(f.txOffset[i]);
        w.writeU8(f.txCap[i]);
    }
    for (std::size_t i = 0; i < kMaxChannels; ++i) {
        w.writeU8(f.rxOffset[i]);
        w.writeU8(f.rxCap[i]);
    }
    w.writeBytes(f.txOrder);
    w.writeBytes(f.reserved);
    return w.bytes();
}

DecodedChipCalibFile DecodeChipCalibFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kChipCalibFileBytes) {
        return {ChipCalibFileError::TooShort, {}};
    }
    ChipCalibFile f;
    platform::ArchiveReader r(bytes.first(kChipCalibFileBytes));
    r.readU32(f.txNum);
    r.readU32(f.rxNum);
    r.readU8(f.chipType);
    r.readU8(f.voltage);
    r.readU8(f.gain);
    r.readU8(f.startRx);
    for (std::size_t i = 0; i < kMaxChannels; ++i) {
        r.readU8(f.txOffset[i]);
        r.readU8(f.txCap[i]);
    }
    for (std::size_t i = 0; i < kMaxChannels; ++i) {
        r.readU8(f.rxOffset[i]);
        r.readU8(f.rxCap[i]);
    }
    r.readBytes(f.txOrder);
    r.readBytes(f.reserved);
    if (!r.ok()) {
        return {ChipCalibFileError::TooShort, {}};
    }
    // Both counts are checked before the record is handed out; on failure the caller gets a
    // default record, not the half-accepted one.
    if (!IsValidChannelCount(f.txNum) || !IsValidChannelCount(f.rxNum)) {
        return {ChipCalibFileError::BadCount, {}};
    }
    return {ChipCalibFileError::None, f};
}

}  // namespace rawdata
