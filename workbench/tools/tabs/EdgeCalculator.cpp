/*
 * Turns the typed panel measurements into edge coordinates and scale factors, handling X and Y
 * with the same formulas. CalculateEdges refuses empty boxes first, then parses the text into one
 * Axis per direction, checks both, and only then computes. The outcome carries either results or
 * an error text. EdgeResultTexts formats the results separately for display.
 */
#include "tools/tabs/EdgeCalculator.h"

#include "tools/ToolText.h"

namespace {

// The values are held in single precision; the arithmetic runs in double precision and every
// numerator of an edge value and every result is rounded back before it is used further.
float single(double value) {
    return static_cast<float>(value);
}

struct Axis {
    float pitch;
    float margin;
    int resolution;
    int channels;
};

// A margin of exactly half the pitch passes, such as 2 with pitch 4. The pitch test is still
// needed: pitch 0 with margin 0 gets through the first comparison and would later be a divisor.
bool inBounds(const Axis& axis) {
    return !(axis.margin > axis.pitch / 2 || axis.pitch <= 0);
}

// The low and high edges and the two scale factors of one axis.
std::array<float, 4> axisResults(const Axis& a) {
    const double n = a.channels;
    const double p = a.pitch;
    const double g = a.margin;
    const double r = a.resolution;
    // Example: 10 channels, pitch 4, margin 1 and resolution 760 give width 40 - 2 = 38. The
    // numerators are 3 * 760 = 2280 and 35 * 760 = 26600, so the edges are 60 and 700. The scale
    // factors are 194560 / 608 = 320 and 583680 / 1216 = 480.
    const float width = single(n * p - 2.0 * g);
    const float lowNumerator = single((p - g) * r);
    const float highNumerator = single(((n - 1.0) * p - g) * r);
    return {
        single(lowNumerator / static_cast<double>(width)),
        single(highNumerator / static_cast<double>(width)),
        single((r * 256.0) / ((n - 2.0 * g / p) * 64.0)),
        single((r * 256.0 * (p - g)) / (static_cast<double>(width) * 32.0)),
    };
}

}  // namespace

EdgeOutcome CalculateEdges(const EdgeInput& input) {
    const struct {
        const QString& text;
        const char* error;
    } boxes[] = {
        {input.pitchX, "Pitch_X can't be empty!"},
        {input.pitchY, "Pitch_Y can't be empty!"},
        {input.marginX, "Margin_X can't be empty!"},
        {input.marginY, "Margin_Y can't be empty!"},
        {input.resolutionX, "Resolution_X can't be empty!"},
        {input.resolutionY, "Resolution_Y can't be empty!"},
    };
    // The first empty box decides the message, so the table's order is the order in which users
    // see the errors.
    for (const auto& box : boxes) {
        if (box.text.isEmpty()) {
            return {std::nullopt, QString::fromLatin1(box.error)};
        }
    }
    const Axis x{single(LeadingDecimalNumber(input.pitchX)), single(LeadingDecimalNumber(input.marginX)),
                 LeadingDecimal(input.resolutionX), input.nx};
    const Axis y{single(LeadingDecimalNumber(input.pitchY)), single(LeadingDecimalNumber(input.marginY)),
                 LeadingDecimal(input.resolutionY), input.ny};
    if (!inBounds(x)) {
        return {std::nullopt,
                QStringLiteral("Necessary conditions: Pitch_X > 0, and Margin_X <= (Pitch_X/2) ")};
    }
    if (!inBounds(y)) {
        return {std::nullopt,
                QStringLiteral("Necessary conditions: Pitch_Y > 0, and Margin_Y <= (Pitch_Y/2) ")};
    }
    const std::array<float, 4> rx = axisResults(x);
    const std::array<float, 4> ry = axisResults(y);
    // Filled by position: the four edges come first, then the four factors, so each axis's array
    // is split in two.
    return {EdgeResults{rx[0], rx[1], ry[0], ry[1], rx[2], rx[3], ry[2], ry[3]}, QString()};
}

std::array<QString, 8> EdgeResultTexts(const EdgeResults& r) {
    // Two decimals, so 60 is shown as "60.00".
    const auto text = [](float value) { return QString::asprintf("%.02f", static_cast<double>(value)); };
    return {text(r.edgeXL), text(r.edgeXR), text(r.edgeYU), text(r.edgeYD),
            text(r.kX),     text(r.kXE),    text(r.kY),     text(r.kYE)};
}
