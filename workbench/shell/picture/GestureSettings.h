#pragma once

#include <cstdint>

class QSettings;

// How the picture viewer takes gestures: from its own recognition of the touch points (source 0)
// or from the chip's gesture code (source 1), the eight codes it acts on and the three steps.
// Kept in the profile section "GestureCode".
struct GestureSettings {
    bool m_bShowPointText = false;  // point texts and the overview map
    std::uint8_t m_nGestureSource = 0;
    std::uint8_t m_nPanelLeftCode = 0x1C;
    std::uint8_t m_nPanelRightCode = 0x14;
    std::uint8_t m_nPanelUpCode = 0x10;
    std::uint8_t m_nPanelDownCode = 0x18;
    std::uint8_t m_nZoomInCode = 0x48;
    std::uint8_t m_nZoomOutCode = 0x49;
    std::uint8_t m_nRotationLeftCode = 0x81;
    std::uint8_t m_nRotationRightCode = 0x82;
    bool m_bSwitchPic = true;        // a chip pan switches the picture at once
    std::int32_t m_nPanelStep = 20;  // panel pixels
    float m_fZoomStep = 0.1f;
    std::int32_t m_nRotationStep = 10;  // degrees

    bool operator==(const GestureSettings&) const = default;
};

// Reads the section "GestureCode" of settings; a key that is missing or not a number keeps its
// default, codes keep their low 8 bits, and "ZoomStep" is taken only from a binary value of
// exactly 4 bytes (a little-endian single-precision number).
GestureSettings ReadGestureSettings(QSettings& settings);

// Writes every key of the section "GestureCode", "ZoomStep" as its 4 bytes.
void WriteGestureSettings(QSettings& settings, const GestureSettings& values);
