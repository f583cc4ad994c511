#pragma once

#include "tools/filetools/FileToolPrompts.h"

#include <QString>

#include <functional>

// The "Hex-->Bin" button: converts the Intel HEX file at hexPath into its binary image beside it
// (NAME.BIN, replacing an older one: that file is what the button is for), hands the image's path
// to showBinaryPath and then says it went well.
void ConvertHexFileToBin(const QString& hexPath, const FileToolPrompts& prompts,
                         const std::function<void(const QString& binaryPath)>& showBinaryPath);
