/*
 * Keeps integers in one settings section; each call opens its own QSettings, whose destructor
 * writes out what is pending.
 */
#include "core/ChipConfProfile.h"

#include "core/ProfileKeys.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

constexpr const char* kSection = "ChipConf";

QString KeyPath(const char* key) {
    return QLatin1String(kSection) + QLatin1Char('/') + QLatin1String(key);
}

// QSettings cannot be copied or moved, so this must stay a single return expression that builds
// the object in place.
QSettings Profile() {
    return QSettings(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
}

}  // namespace

int ReadChipConfInt(const char* key, int def) {
    bool ok = false;
    const int value = Profile().value(KeyPath(key), def).toInt(&ok);
    return ok ? value : def;
}

void WriteChipConfInt(const char* key, int value) {
    Profile().setValue(KeyPath(key), value);
}

void WriteChipConfInts(std::span<const ChipConfValue> values) {
    QSettings profile = Profile();
    for (const ChipConfValue& v : values) {
        profile.setValue(KeyPath(v.key), v.value);
    }
}
