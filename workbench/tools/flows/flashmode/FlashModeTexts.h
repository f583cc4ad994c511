/*
 * Fixed wording as plain ASCII constants, with no logic; inline constexpr lets several sources
 * include them without clashing definitions.
 */
#pragma once

// What the flash-mode flows and the chip-version controls tell the operator, as the operator sees it.
namespace flashmode_text {

inline constexpr const char* kWarningCaption = "warning";
inline constexpr const char* kInformationCaption = "information";

// The configuration block flows spell out some of the same sentences as their own literals, the
// erase wait and the write progress among them, so rewording one here leaves theirs as it was.
inline constexpr const char* kEraseWait = "Erase flash, please wait...";
inline constexpr const char* kEraseMainFailed = "Erase main memory flash failed!";
inline constexpr const char* kEraseInfoFailed = "Erase information flash failed!";
inline constexpr const char* kByteDelayFailed = "Set IIC byte delay failed!";
// %1 is the marker that QString::arg replaces: with 256 the operator reads "Write flash, data
// number: 256...". Without the marker the number would be lost.
inline constexpr const char* kWriteProgress = "Write flash, data number: %1...";
inline constexpr const char* kWriteError = "Write flash error!";
inline constexpr const char* kStartRead = "Start read flash...";
inline constexpr const char* kCheckProgress = "Checking data: %1...";
inline constexpr const char* kReadError = "Read flash error!";
inline constexpr const char* kChecking = "Checking data...";
inline constexpr const char* kCheckError = "Check data error, write flash failed!";
inline constexpr const char* kFinishDownloading = "Finish Downloading!";
inline constexpr const char* kReadProgress = "Read flash data: %1...";
inline constexpr const char* kReadComplete = "Read flash complete, do you want to save data?";

inline constexpr const char* kChipVersionKnown = "Chip Version: 3x04-%1";
inline constexpr const char* kChipVersionUnknown = "Chip Version: unknown";
inline constexpr const char* kVersionWritten = "write chip version successful";
inline constexpr const char* kVersionNotWritten = "write chip version failed";

}  // namespace flashmode_text
