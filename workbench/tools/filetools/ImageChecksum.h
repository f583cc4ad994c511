#pragma once

#include "tools/ImageBuffer.h"
#include "tools/filetools/FileToolPrompts.h"

#include <cstdint>
#include <span>

// The XOR of every byte, starting from 0.
std::uint8_t XorChecksum(std::span<const std::uint8_t> bytes);

// Shows the checksum of the loaded image ("File Checksum: 0x%02x"); an empty image has none.
void ShowImageChecksum(const ImageBuffer& image, const FileToolPrompts& prompts);
