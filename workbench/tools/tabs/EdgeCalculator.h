#pragma once

#include <QString>

#include <array>
#include <optional>

// The panel edge calculator: from a sensor pattern's channel counts, channel pitch, border margin
// (taken off at both borders) and the display resolution, the panel's edge coordinates and scale
// factors. X runs along the Rx channels, Y along the Tx channels.

struct EdgeInput {
    // The six boxes as typed: pitches and margins in mm (decimal), resolutions in pixels (whole).
    QString pitchX, pitchY, marginX, marginY, resolutionX, resolutionY;
    int nx = 0;  // Rx channels
    int ny = 0;  // Tx channels
};

struct EdgeResults {
    float edgeXL = 0, edgeXR = 0, edgeYU = 0, edgeYD = 0;
    float kX = 0, kXE = 0, kY = 0, kYE = 0;
};

struct EdgeOutcome {
    std::optional<EdgeResults> results;
    QString error;  // why there are none: the first empty box, or the first axis out of bounds
};

// Reads the boxes (text that is not a number reads as 0) and computes. Refused: an empty box (the
// boxes checked in their order), then an axis whose pitch is not above 0 or whose margin is more
// than half its pitch (X checked before Y).
EdgeOutcome CalculateEdges(const EdgeInput& input);

// The eight results as the boxes show them ("%.02f"), in the order X_L, X_R, Y_U, Y_D, K_X, K_X_E,
// K_Y, K_Y_E.
std::array<QString, 8> EdgeResultTexts(const EdgeResults& results);
