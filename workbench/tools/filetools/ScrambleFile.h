#pragma once

#include "tools/filetools/FileToolPrompts.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Scrambling firmware files: the "Encryption" button and the scrambler behind the file stage's
// "Encryption" box. A scrambled file is the input with its first 8,191 bytes scrambled, named
// "New" + the input's name. It is only ever written into a private temporary folder and removed
// once read, so no file of the operator's (a "New" + name file of its own included) is replaced
// or removed.

// The largest image the scrambler takes.
inline constexpr std::size_t kMaxScrambledImage = 65536;

// Reads the binary image at inputPath (a regular file of 1 to 65,536 bytes), scrambles it from seed
// and writes it into outputFolder (with its trailing separator) as "New" + the input's file name.
// Returns the written file's path; nullopt when the input cannot be read or is empty, when it is
// too large (after "The file size is too large!") or when the output was not written.
std::optional<QString> ScrambleFirmwareFile(const QString& inputPath, const QString& outputFolder,
                                            std::uint32_t seed, const FileToolPrompts& prompts);

// The scrambled image of the binary at binaryPath, scrambled as above through a private temporary
// folder; nullopt when scrambling failed (after the scrambler's own message, if it has one).
std::optional<QByteArray> ScrambledImageOf(const QString& binaryPath, std::uint32_t seed,
                                           const FileToolPrompts& prompts);

// The "Encryption" button on the binary at binPath: scrambles it and, when the operator wants it,
// saves the scrambled image where the operator chooses.
void EncryptBinaryFile(const QString& binPath, std::uint32_t seed, const FileToolPrompts& prompts);
