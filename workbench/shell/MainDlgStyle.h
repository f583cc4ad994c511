#pragma once

#include <QString>

class QLabel;

// The look of the main window's chrome (the top band, the page area's backdrop and the status
// bar): its style sheet with the pictures it names taken from resFolder (the res folder beside the
// program).
QString MainDlgStyleSheet(const QString& resFolder);

// The look of the notice a page shows in place of one that this build lacks: white, 14 pixels,
// on the page area's blue.
void StylePlaceholderNotice(QLabel* notice);

// Turns every url(res/<name>) of a style sheet into the file <resFolder>/<name>.
QString RewriteCssUrls(const QString& text, const QString& resFolder);
