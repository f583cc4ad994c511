/*
 * Moves gesture settings between memory and the "GestureCode" group of a QSettings. Reading asks a
 * helper for every field and passes the compiled-in default along, so an absent or unusable entry
 * does not fail the read. Writing stores plain numbers except for the zoom step, which goes out as
 * four bytes in the order the reader puts them together again. Key names are spelled out in both
 * functions and have to stay the same in both, or a saved value comes back as its default.
 */
#include "shell/picture/GestureSettings.h"

#include <QByteArray>
#include <QSettings>

#include <bit>

namespace {

const QString kSection = QStringLiteral("GestureCode");

// An integer value as the profile holds it; fallback when the key is missing or holds no number.
std::int32_t ReadInt(const QSettings& settings, const char* key, std::int32_t fallback) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid()) {
        return fallback;
    }
    bool ok = false;
    // Text made of digits converts too, which matters for profile formats that give every value
    // back as a string.
    const qlonglong number = value.toLongLong(&ok);
    return ok ? static_cast<std::int32_t>(number) : fallback;
}

// Masks instead of rejecting: a stored 0x11C gives 0x1C, and -1 gives 0xFF.
std::uint8_t ReadCode(const QSettings& settings, const char* key, std::uint8_t fallback) {
    return static_cast<std::uint8_t>(ReadInt(settings, key, fallback) & 0xFF);
}

float ReadZoomStep(const QSettings& settings, float fallback) {
    const QVariant value = settings.value(QStringLiteral("ZoomStep"));
    if (value.typeId() != QMetaType::QByteArray) {
        return fallback;
    }
    const QByteArray bytes = value.toByteArray();
    if (bytes.size() != 4) {
        return fallback;
    }
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        // The inner cast stops a signed char from spreading its sign: 0xCD would otherwise widen
        // to 0xFFFFFFCD and overwrite the bytes above it.
        bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    }
    return std::bit_cast<float>(bits);
}

// Shifts instead of copying memory, so the order does not depend on the machine: 0.1f is
// 0x3DCCCCCD and becomes CD CC CC 3D.
QByteArray ZoomStepBytes(float step) {
    const auto bits = std::bit_cast<std::uint32_t>(step);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(bits >> (8 * i));
    }
    return bytes;
}

}  // namespace

GestureSettings ReadGestureSettings(QSettings& settings) {
    const GestureSettings d;
    GestureSettings s;
    settings.beginGroup(kSection);
    s.m_bShowPointText = ReadInt(settings, "ShowPointText", d.m_bShowPointText) != 0;
    s.m_nGestureSource = ReadCode(settings, "GestureSource", d.m_nGestureSource);
    s.m_nPanelLeftCode = ReadCode(settings, "PanelLeftCode", d.m_nPanelLeftCode);
    s.m_nPanelRightCode = ReadCode(settings, "PanelRightCode", d.m_nPanelRightCode);
    s.m_nPanelUpCode = ReadCode(settings, "PanelUpCode", d.m_nPanelUpCode);
    s.m_nPanelDownCode = ReadCode(settings, "PanelDownCode", d.m_nPanelDownCode);
    s.m_nZoomInCode = ReadCode(settings, "ZoomInCode", d.m_nZoomInCode);
    s.m_nZoomOutCode = ReadCode(settings, "ZoomOutCode", d.m_nZoomOutCode);
    s.m_nRotationLeftCode = ReadCode(settings, "RotationLeftCode", d.m_nRotationLeftCode);
    s.m_nRotationRightCode = ReadCode(settings, "RotationRightCode", d.m_nRotationRightCode);
    s.m_bSwitchPic = ReadInt(settings, "SwitchPic", d.m_bSwitchPic) != 0;
    s.m_nPanelStep = ReadInt(settings, "PanelStep", d.m_nPanelStep);
    s.m_fZoomStep = ReadZoomStep(settings, d.m_fZoomStep);
    s.m_nRotationStep = ReadInt(settings, "RotationStep", d.m_nRotationStep);
    settings.endGroup();
    return s;
}

void WriteGestureSettings(QSettings& settings, const GestureSettings& s) {
    settings.beginGroup(kSection);
    // Stored as a number because ReadInt parses numbers: a bool kept as the word "true" would fail
    // there and fall back to the default.
    settings.setValue(QStringLiteral("ShowPointText"), s.m_bShowPointText ? 1 : 0);
    settings.setValue(QStringLiteral("GestureSource"), s.m_nGestureSource);
    settings.setValue(QStringLiteral("PanelLeftCode"), s.m_nPanelLeftCode);
    settings.setValue(QStringLiteral("PanelRightCode"), s.m_nPanelRightCode);
    settings.setValue(QStringLiteral("PanelUpCode"), s.m_nPanelUpCode);
    settings.setValue(QStringLiteral("PanelDownCode"), s.m_nPanelDownCode);
    settings.setValue(QStringLiteral("ZoomInCode"), s.m_nZoomInCode);
    settings.setValue(QStringLiteral("ZoomOutCode"), s.m_nZoomOutCode);
    settings.setValue(QStringLiteral("RotationLeftCode"), s.m_nRotationLeftCode);
    settings.setValue(QStringLiteral("RotationRightCode"), s.m_nRotationRightCode);
    settings.setValue(QStringLiteral("SwitchPic"), s.m_bSwitchPic ? 1 : 0);
    settings.setValue(QStringLiteral("PanelStep"), s.m_nPanelStep);
    settings.setValue(QStringLiteral("ZoomStep"), ZoomStepBytes(s.m_fZoomStep));
    settings.setValue(QStringLiteral("RotationStep"), s.m_nRotationStep);
    settings.endGroup();
}
