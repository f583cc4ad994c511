#pragma once

// What a flash programming library for the KR3x05's 8051 microcontroller (programmed through a USB
// debug adapter) must export for the workbench to load it: five functions with C linkage under the
// names below. The workbench passes fixed values as the flag arguments; what they mean is the
// library's business. Every function answers an int; the workbench takes a negative answer from
// erase, connect and download as a failure, and 0 from the connection query as "not connected".

extern "C" {

// Erases the code space of the device behind the adapter with that serial number.
using McuFlashEraseFn = int (*)(const char* adapterSerial, int flagA, int flagB);
// Connects to the device behind the adapter.
using McuFlashConnectFn = int (*)(const char* adapterSerial, int connectFlag, int flagB, int flagC);
// Non-zero while connected.
using McuFlashConnectedFn = int (*)();
// Downloads an Intel HEX file (a path in the system's file name encoding), which the library reads.
using McuFlashDownloadFn = int (*)(const char* hexPath, int flagA, int flagB, int flagC, int flagD, int flagE,
                                   int downloadOption);
using McuFlashDisconnectFn = int (*)();
}

namespace mcuflash {

inline constexpr const char* kEraseSymbol = "mcuflash_erase_code_space";
inline constexpr const char* kConnectSymbol = "mcuflash_connect";
inline constexpr const char* kConnectedSymbol = "mcuflash_connected";
inline constexpr const char* kDownloadSymbol = "mcuflash_download";
inline constexpr const char* kDisconnectSymbol = "mcuflash_disconnect";

}  // namespace mcuflash
