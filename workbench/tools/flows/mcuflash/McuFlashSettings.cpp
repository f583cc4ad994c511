/*
 * Reads the library path and adapter serial from the application's profile, afresh on each call,
 * and tests the form of a serial; a missing value comes back as an empty string.
 */
#include "tools/flows/mcuflash/McuFlashSettings.h"

#include "core/ProfileKeys.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace mcuflash {

Settings ReadSettings() {
    const QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
    Settings settings;
    settings.libraryPath = profile.value(QLatin1String(kLibraryKey)).toString();
    settings.adapterSerial = profile.value(QLatin1String(kAdapterSerialKey)).toString();
    return settings;
}

bool IsAdapterSerial(const QString& serial) {
    return serial.size() == kAdapterSerialLength && std::all_of(serial.begin(), serial.end(), [](QChar c) {
               // Both bounds are exclusive: '!' (0x21) to '~' (0x7E) pass, blank and DEL do not.
               return c.unicode() > 0x20 && c.unicode() < 0x7F;
           });
}

}  // namespace mcuflash
