#pragma once

#include <QString>

// The look of the main window's chrome (the top band, the page area's backdrop and the status
// bar): its style sheet with the pictures it names taken from resFolder (the res folder beside the
// program).
QString MainDlgStyleSheet(const QString& resFolder);

// Turns every url(res/<name>) of a style sheet into the file <resFolder>/<name>.
QString RewriteCssUrls(const QString& text, const QString& resFolder);
