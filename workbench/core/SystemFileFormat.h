#pragma once

#include "core/Records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The 64 bytes of System.sys: the link record (16 bytes) then the panel record (48 bytes), every
// number little-endian, no header. Plain C++ so every reader of these records (the start-up, the
// settings dialog) checks them the same way.

inline constexpr std::size_t kLinkConfBytes = 16;
inline constexpr std::size_t kPanelConfBytes = 48;
inline constexpr std::size_t kSystemFileBytes = kLinkConfBytes + kPanelConfBytes;

using SystemFileBytes = std::array<std::uint8_t, kSystemFileBytes>;

SystemFileBytes EncodeSystemFile(const LinkConf& link, const PanelConf& panel);

// Replaces the first bytes.size() bytes of the two records (at most 64) with bytes, so a short
// file changes only what it holds and the rest of the records keep their values. Nothing is
// checked here; see SanitizeLinkConf and SanitizePanelConf.
void DecodeSystemFile(std::span<const std::uint8_t> bytes, LinkConf& link, PanelConf& panel);

// Puts every field that lies outside its range back to its start value, so no later code indexes a
// table or divides by a value that came from a file unchecked. Returns the names of the fields
// replaced (empty when all were in range).
std::vector<std::string_view> SanitizeLinkConf(LinkConf& link);
std::vector<std::string_view> SanitizePanelConf(PanelConf& panel);

// The ranges the fields must keep.
inline constexpr int kMinTouchPoints = 1;
inline constexpr int kMaxTouchPoints = 11;
inline constexpr std::uint8_t kUnsetLinkField = 0xFF;  // interface, mode, clock ... not chosen yet
// Tx and Rx channel counts: the largest chips drive 80 channels.
inline constexpr std::uint32_t kMinChannels = 1;
inline constexpr std::uint32_t kMaxChannels = 80;
// Maximum pixels and the zoom scale positions the chip reports in 16 bits: beyond that range they
// would place every touch outside the view.
inline constexpr std::uint32_t kMinScale = 1;
inline constexpr std::uint32_t kMaxScale = 0xFFFF;
