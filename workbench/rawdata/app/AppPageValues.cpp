/*
 * Translates the application page's list selections, typed texts and button captions into numbers
 * and register writes, keeping no state of its own. A limit box takes its value from the list
 * index when there is one and from the text otherwise. The buttons have their state in the caption
 * alone: the current caption decides the value to write and the caption to show next.
 */
#include "rawdata/app/AppPageValues.h"

#include "core/ProtocolIndex.h"
#include "rawdata/model/TrimEntry.h"

namespace rawdata {

namespace {

// Tells a typed 0 from a text without a number, which ReadInt alone cannot. Leading whitespace and
// one sign are skipped, so " -5" passes and "-" or "%" does not.
bool BeginsWithNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

std::int32_t ReadInt(std::string_view text) {
    return static_cast<std::int32_t>(ReadCellNumber(text));
}

}  // namespace

// first + index x step must agree with SelectionValue, as the value comes from the index and not
// from the entry's text: RawHigh entry 3 shows 9500 - 3 x 500 = 8000, and (19 - 3) x 500 is 8000
// too.
LimitBoxList ListOf(LimitBox box) {
    switch (box) {
        case LimitBox::RawHigh:
            return {9500, -500, 4, false};
        case LimitBox::RawLow:
            return {7000, -500, 3, false};
        case LimitBox::DifferHigh:
            return {50, 50, 9, false};
        case LimitBox::DifferLow:
            return {-200, 50, 6, false};
        case LimitBox::Range:
            return {10, 10, 10, true};
    }
    return {0, 0, 0, false};
}

std::int32_t SelectionValue(LimitBox box, int s) {
    switch (box) {
        case LimitBox::RawHigh:
            return (19 - s) * 500;
        case LimitBox::RawLow:
            return (14 - s) * 500;
        case LimitBox::DifferHigh:
            return (s + 1) * 50;
        case LimitBox::DifferLow:
            return (s - 4) * 50;
        case LimitBox::Range:
            return (s + 1) * 10;
    }
    return 0;
}

std::int32_t TakenValue(LimitBox box, std::optional<int> selection, std::string_view text) {
    if (selection) {
        return SelectionValue(box, *selection);
    }
    if (text.empty()) {
        switch (box) {
            case LimitBox::RawHigh:
                return 9500;
            case LimitBox::RawLow:
                return 7000;
            case LimitBox::DifferHigh:
                return 50;
            case LimitBox::DifferLow:
                return -200;
            case LimitBox::Range:
                // The other defaults equal their list's first entry; this one equals entry 8, (8 +
                // 1) x 10.
                return 90;
        }
    }
    return ReadInt(text);
}

std::optional<LimitPair> EditedPair(std::string_view highText, std::string_view lowText) {
    // While one box is cleared for retyping, no pair is produced, so its emptiness is not taken
    // for a limit of 0.
    if (highText.empty() || lowText.empty()) {
        return std::nullopt;
    }
    return LimitPair{ReadInt(highText), ReadInt(lowText)};
}

std::optional<std::int32_t> EditedRange(std::string_view text) {
    if (!BeginsWithNumber(text)) {
        return std::nullopt;
    }
    return ReadInt(text);
}

DataModeWrite DataModeWriteFor(std::string_view caption, std::uint32_t protocolIndex) {
    const std::uint8_t reg =
        protocolIndex == kCorvanaProtocol ? chip::kDataModeRegister : chip::plain::kDataModeRegister;
    if (caption == kModifiedDataCaption) {
        return {reg, 0, kUnmodifiedDataCaption};
    }
    return {reg, 1, kModifiedDataCaption};
}

DifferMaxToggle DifferMaxToggleFor(std::string_view caption) {
    if (caption == kDifferMaxCaption) {
        return {1, kStopDifferMaxCaption};
    }
    return {0, kDifferMaxCaption};
}

}  // namespace rawdata
