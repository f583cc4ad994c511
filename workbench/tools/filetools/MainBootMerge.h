#pragma once

#include "tools/filetools/FileToolPrompts.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

// One 32 KB image from a main and a boot-loader binary, built in a work area that starts as 0xFF:
//
//   0x0000-0x03FF  the boot binary's first 1,024 bytes
//   0x0400-0x6FFF  the main binary's bytes; where it is shorter, the boot binary's; else 0xFF
//   0x7000-0x73FF  the main binary's first 1,024 bytes (where it is shorter, as above)
//   0x7400-0x7FFF  as 0x0400-0x6FFF

inline constexpr std::size_t kMainBootImageSize = 0x8000;
inline constexpr std::size_t kBootBlockSize = 0x400;
inline constexpr std::size_t kMainCopyOffset = 0x7000;

// The merged image; nullopt when either binary is larger than the work area.
std::optional<QByteArray> BuildMainBootImage(const QByteArray& main, const QByteArray& boot);

// The main and boot "Merge" button: converts both HEX files (in a private temporary folder, so
// nothing appears or goes beside them), merges them and saves the image where the operator chooses.
void MergeMainBootImage(const QString& mainHexPath, const QString& bootHexPath,
                        const FileToolPrompts& prompts);
