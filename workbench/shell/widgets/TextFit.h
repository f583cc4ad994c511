#pragma once

#include <QRect>
#include <QString>

#include <span>
#include <vector>

class QWidget;

// Whether a control shows its whole text, measured with the control's own font and style, so the
// answer holds for whatever font the desktop gives; and the one rule that widens controls whose
// text does not fit their place.
namespace controls {

// How many pixels wider than rect the widget would have to be to show its whole text: a label's
// longest line, a button's, check box's or radio's text (and icon). 0 when the text fits, and for
// every other kind of widget.
int TextShortfall(const QWidget* widget, const QRect& rect);

// The first text the widget shows cut, or an empty string when it shows every text whole: its own
// text at its present size, or for a tab bar a tab whose text is cut or that lies (partly) outside
// the strip, behind its scroll arrows.
QString CutText(const QWidget* widget);

// Widens each of widgets whose text does not fit its rect (same index) until it fits with a little
// air. A control takes the free room to its right first; where that is not enough, what lies to
// its right in its row moves along, and a visible control that spans the row (a frame round a
// column) widens with it, so that its own rows move along too. Controls whose texts fit, and that
// nothing pushes, keep their rects.
void FitTexts(std::span<QWidget* const> widgets, std::vector<QRect>& rects);

}  // namespace controls
