#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The image file of the board's firmware update: a binary file, or an Intel HEX file converted to
// one in a private temporary folder (HexToImage) that is gone when the load returns, whatever
// happened: the operator's folder gets no converted file, and an operator's file named like one is
// never replaced or removed.
namespace bridgefw {

struct FirmwareFile {
    enum class Status {
        Ok,
        ConversionFailed,  // a HEX file that could not be converted
        OpenFailed,        // missing, not a regular file, or not read whole
        TooLarge,          // more than kMaxImageBytes
    };
    Status status = Status::OpenFailed;
    std::vector<std::uint8_t> bytes;  // the whole image when Ok (possibly empty)
};

// Loads the image at path; a name whose last three characters are "hex" in any case is converted
// first. The file is read whole, at most kMaxImageBytes, or not at all.
FirmwareFile LoadFirmwareFile(const QString& path);

}  // namespace bridgefw
