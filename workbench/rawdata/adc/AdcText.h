#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rawdata {

// The pieces of the ADC data files, appended in order: a frame header, then for each segment its
// header and its pages. Both files get the same headers; the decoded file takes the 256 signed
// samples of a page, the raw file its 128 bytes. Text with "\r\n" line ends; numbers are written
// the same in every locale.

inline constexpr std::size_t kAdcSamples = 256;
inline constexpr std::size_t kAdcBytes = 128;

std::string AdcFrameHeader(int frame);
std::string AdcSegmentHeader(int frame, int segment);
// Each sample as "%3d     ", four to a line; an empty line between the two halves, and a line end
// after the last sample.
std::string AdcDecodedPage(std::span<const std::int32_t, kAdcSamples> samples);
// Each byte as "%3d     ", two to a line, and a line end after the last.
std::string AdcRawPage(std::span<const std::uint32_t, kAdcBytes> bytes);

// The progress text of the page just read: " Frame: 1, Segment: 2, Page: 3".
std::string AdcPageText(int frame, int segment, int page);

}  // namespace rawdata
