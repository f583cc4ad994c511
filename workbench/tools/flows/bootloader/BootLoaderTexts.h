#pragma once

#include "tools/runtime/FlowReporter.h"

#include <QString>

// The texts the boot-loader flows share, and the boxes they show them in.
namespace bootloader {

inline constexpr const char* kFileDoesNotExist = "File does not exist!";
inline constexpr const char* kEnterWorkMode = "Enter work mode...";
inline constexpr const char* kReadId = "Read ID...";
inline constexpr const char* kReadIdFailed = "Read ID failed!";
inline constexpr const char* kIdError = "id error!";
inline constexpr const char* kCalculateChecksum = "Caculate checksum...";
inline constexpr const char* kEnableWrite = "Enable write...";
inline constexpr const char* kSetWriteEnableFailed = "Set write enable failed!";
inline constexpr const char* kEraseFlash = "Erase flash...";
inline constexpr const char* kEraseFlashError = "Erase Flash error!";

// A box with the error icon.
inline FlowBox ErrorBox(const QString& text, const QString& caption = QStringLiteral("Error")) {
    return {text, caption, QMessageBox::Critical, QMessageBox::Ok};
}
inline FlowBox ErrorBox(const char* text, const char* caption = "Error") {
    return ErrorBox(QString::fromLatin1(text), QString::fromLatin1(caption));
}

// A box with the information icon.
inline FlowBox InformationBox(const QString& text, const QString& caption) {
    return {text, caption, QMessageBox::Information, QMessageBox::Ok};
}

// A box with the warning icon.
inline FlowBox WarningBox(const QString& text, const QString& caption) {
    return {text, caption, QMessageBox::Warning, QMessageBox::Ok};
}

}  // namespace bootloader
