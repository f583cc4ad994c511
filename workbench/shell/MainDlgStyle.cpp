/*
 * Builds the style sheets of the main window's chrome from text constants, putting in the real
 * picture paths at run time. MainDlgStyle sends each constant through RewriteCssUrls, which copies
 * the text and swaps each picture reference for a quoted path, or for "none" when no regular file
 * is there. The selectors match object names and the property "class", so a name changed here must
 * also change where the widgets are set up.
 */
#include "shell/MainDlgStyle.h"

#include "shell/ShellLog.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Pictures are named relative to the program ("res/..."), as the window's layout names them;
// RewriteCssUrls places them beside the program at run time.
constexpr const char* kTopBandStyle = R"(
#tbOnline { background: transparent; }
#tbOnline QLabel { color: white; font-size: 12px; }

QWidget[class="td_normal"], QWidget[class="td_gray"] { border: none; background: transparent; }
QWidget[class="td_normal"]:hover {
    background-image: url(res/button.svg);
    background-position: center;
    background-repeat: no-repeat;
}
QWidget[class="td_normal"] QLabel#caption { color: white; font-size: 15px; }
QWidget[class="td_gray"] QLabel#caption { color: #999999; font-size: 8px; }

QWidget[class="tab1"], QWidget[class="tab2"] { border: none; }
QLabel[class="tab_normal"] { color: #aeaeae; border: none; border-bottom: 3px solid #dfe9f7; margin: 0 2px; }
QLabel[class="tab_hover"] { color: white; border: none; border-bottom: 3px solid #ffffff; margin: 0 2px; }
QLabel[class="tab_current"] { color: white; border: none; border-bottom: 3px solid #406DB0; margin: 0 2px; }

QLabel[class="setting"], QLabel[class="help"], QLabel[class="logout"] { color: white; padding: 0 3px; }
QLabel[class="setting"]:hover, QLabel[class="help"]:hover, QLabel[class="logout"]:hover {
    text-decoration: underline;
}
QLabel[class="whs"] { color: white; }
)";

// Names no picture, so RewriteCssUrls returns it unchanged.
constexpr const char* kContentStyle = R"(
#content { background: #406DB0; border: 1px solid #CAE2FD; }
)";

// The colour shows wherever the picture does not reach, and alone when the picture is replaced by
// "none".
constexpr const char* kStatusBarStyle = R"(
#statusBar {
    background-color: #7FA7E2;
    background-image: url(res/statusbar_bg.svg);
    background-repeat: repeat-x;
}
#sbTxt { font-size: 12px; }
)";

}  // namespace

QString RewriteCssUrls(const QString& text, const QString& resFolder) {
    // Blanks are allowed just inside the brackets, and the name ends at the first blank or closing
    // bracket. A reference already in quotes does not match and stays as it is.
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*res/([^)\s]*)\s*\))"));
    QString result;
    // Marks the end of the text already handled. In "a url(res/x.svg) b" the match runs from 2 to
    // 16: "a " is copied, the new path follows, last becomes 16, and " b" is added after the loop.
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        QString path = resFolder + QLatin1Char('/') + m.captured(1);
        // The style's pictures are opened by Qt itself; anything but a regular file in their place
        // (a FIFO would block the window) is left out.
        if (!QFileInfo(path).isFile()) {
            qCWarning(lcShell).noquote() << path << "is not a regular file; the picture is left out";
            result += QStringLiteral("none");
        } else {
            // The path is quoted because resFolder may contain blanks or brackets; a quote within
            // it is escaped so that it does not end the string early.
            path.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            result += QStringLiteral("url(\"%1\")").arg(path);
        }
        last = m.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

MainDlgStyleSheets MainDlgStyle(const QString& resFolder) {
    // Filled by position: the order must follow the struct's fields, and as all are QString the
    // compiler would not notice a swap.
    return {RewriteCssUrls(QString::fromUtf8(kTopBandStyle), resFolder),
            RewriteCssUrls(QString::fromUtf8(kContentStyle), resFolder),
            RewriteCssUrls(QString::fromUtf8(kStatusBarStyle), resFolder)};
}
