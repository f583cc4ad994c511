#pragma once

#include <QString>

// Where the KR3x05 download finds its flash programming library and which debug adapter it uses:
// two values of the profile, section "McuFlash":
//   Library=/opt/mcu/libmcuflash.so   the library's absolute path
//   AdapterSerial=EC30000ABCD         the adapter's serial number, 11 characters
namespace mcuflash {

inline constexpr const char* kLibraryKey = "McuFlash/Library";
inline constexpr const char* kAdapterSerialKey = "McuFlash/AdapterSerial";
inline constexpr int kAdapterSerialLength = 11;

struct Settings {
    QString libraryPath;  // empty: no library configured
    QString adapterSerial;
};

// The values as the profile holds them now.
Settings ReadSettings();

// True for a serial number of 11 printable ASCII characters other than blanks.
bool IsAdapterSerial(const QString& serial);

}  // namespace mcuflash
