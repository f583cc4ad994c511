#pragma once

#include "fwbuild/vectors/TriConvert.h"
#include "fwbuild/vectors/TriTypes.h"

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <optional>

// What the converter page decides without its widgets: the captions that carry its state, the chip
// list and the mode radios, which sources are HEX files, the progress text and every message it
// shows.

namespace tripage {

// The Start button's text is the page's state: idle, or a conversion under way.
inline constexpr const char* kStartCaption = "Start";
inline constexpr const char* kStopCaption = "Stop Converting";

// The dialogs' filters, in pairs "text|pattern||", and their default extensions.
inline constexpr const char* kSourceFilter = "Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||";
inline constexpr const char* kSourceExtension = "bin";
inline constexpr const char* kOutputFilter = "Tri files(*.tri)|*.tri||";
inline constexpr const char* kOutputExtension = "tri";

// The chip of the chip list's entry index (the list holds kTriChips in order); nothing for an
// index outside the list.
std::optional<TriChip> ChipAtIndex(int index);

// The BootLoad and App radios: enabled or not, and their check marks.
struct ModeRadios {
    bool enabled = false;
    bool bootLoad = false;
    bool app = false;

    friend bool operator==(const ModeRadios&, const ModeRadios&) = default;
};

// After the chip list's selection changed to index: the KR3704 has no modes, so both radios are
// disabled and keep their marks; any other chip enables both and checks App.
ModeRadios ModeRadiosForChip(int index, ModeRadios current);

// A source is read as Intel HEX when the last three characters of its file name are "hex", in any
// case ("x.HEX", "firmwarehex"); any other as a binary image.
bool IsHexSourceName(const QString& path);

// "Total Bytes: %d, Converted Bytes: %d...".
QString ProgressText(std::uint32_t total, std::uint32_t done);

// A message box of the page.
struct PageMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    friend bool operator==(const PageMessage&, const PageMessage&) = default;
};

enum class PageFailure {
    NoSource,      // no source chosen
    HexFailed,     // the HEX file did not convert
    CreateFailed,  // the output file cannot be made
    OpenFailed,    // the image file cannot be opened
    ReadShort,     // the image file gave fewer bytes than it holds
    WriteFailed,   // writing the output file failed
};

PageMessage MessageFor(PageFailure failure);

// A message of the conversion (its refusal of an image included): "Completed conversion!" without
// an icon, the failures with the error icon.
PageMessage MessageFor(const TriMessage& message, TriOutcome outcome);

}  // namespace tripage
