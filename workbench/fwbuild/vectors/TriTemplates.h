#pragma once

#include "fwbuild/vectors/TriTypes.h"
#include "fwbuild/vectors/TriVectorFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

// The template files of vector files: the text that a tester owner sets up in front of and between
// the generated parts. They are data beside the program, copied byte for byte and never read for
// meaning.

// "res/TRI" under the folder the workbench started from: one folder per chip, named after it.
std::filesystem::path TriTemplateFolder(const std::filesystem::path& startFolder);

// A template of chip in the template folder.
std::filesystem::path TriTemplatePath(const std::filesystem::path& templateFolder, TriChip chip,
                                      std::string_view name);

// The largest template copied. Templates are some kilobytes of tester set-up text; anything
// beyond this bound is no template (a firmware dump or a log put there by mistake) and is refused
// before a byte of the vector file is written, so no conversion, and no Stop, waits for it.
inline constexpr std::uint64_t kTriMaxTemplateBytes = 1024 * 1024;

enum class TriTemplateCopy { Copied, OpenFailed, ReadFailed, WriteFailed, TooLarge, Stopped };

// Whether the template at path could be copied as far as its size goes: TooLarge for a regular
// file larger than kTriMaxTemplateBytes, Copied otherwise (a missing or unreadable template is
// the copy's to report, in its turn).
TriTemplateCopy CheckTriTemplateSize(const std::filesystem::path& path);

// Copies the whole template at path into the file, whatever its bytes, in pieces of at most
// kTriTemplatePiece bytes. ReadFailed when fewer bytes arrive than the file system reported for
// it, or the path is not a plain file; TooLarge (nothing copied) beyond kTriMaxTemplateBytes;
// Stopped when stopRequested answers true before a piece (what came before it stays copied).
TriTemplateCopy CopyTriTemplate(const std::filesystem::path& path, TriVectorFile& file,
                                const std::function<bool()>& stopRequested = {});

inline constexpr std::size_t kTriTemplatePiece = 64 * 1024;
