/*
 * Turns a local time into six plain binary bytes: 2024-03-05 14:07:09 gives 24, 3, 5, 14, 7, 9.
 */
#include "tools/flows/flashmode/DateStamp.h"

std::array<std::uint8_t, kDateStampSize> FlashDateStamp(const QDateTime& localTime) {
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value & 0xFF); };
    return {byte(date.year() - 2000), byte(date.month()),  byte(date.day()),
            byte(time.hour()),        byte(time.minute()), byte(time.second())};
}
