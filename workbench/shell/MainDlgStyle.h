#pragma once

#include <QString>

// The look of the main window's chrome, one style sheet for each of its three parts (the top band,
// the page area's backdrop and the status bar), with the pictures they name taken from resFolder
// (the res folder beside the program). Each part holds only the rules that reach its own widgets,
// so that every rule is parsed once and matched only where it can apply.
struct MainDlgStyleSheets {
    QString topBand;
    QString content;
    QString statusBar;
};
MainDlgStyleSheets MainDlgStyle(const QString& resFolder);

// Turns every url(res/<name>) of a style sheet into the file <resFolder>/<name>.
QString RewriteCssUrls(const QString& text, const QString& resFolder);
