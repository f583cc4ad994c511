#pragma once

#include "fwbuild/vectors/TriTypes.h"
#include "fwbuild/vectors/TriVectorFile.h"

#include <filesystem>
#include <string_view>

// The template files of vector files: the text that a tester owner sets up in front of and between
// the generated parts. They are data beside the program, copied byte for byte and never read for
// meaning.

// "res/TRI" under the folder the workbench started from: one folder per chip, named after it.
std::filesystem::path TriTemplateFolder(const std::filesystem::path& startFolder);

// A template of chip in the template folder.
std::filesystem::path TriTemplatePath(const std::filesystem::path& templateFolder, TriChip chip,
                                      std::string_view name);

enum class TriTemplateCopy { Copied, OpenFailed, ReadFailed, WriteFailed };

// Copies the whole template at path into the file, whatever its size and bytes. ReadFailed when
// fewer bytes arrive than the file system reported for it, or the path is not a plain file.
TriTemplateCopy CopyTriTemplate(const std::filesystem::path& path, TriVectorFile& file);
