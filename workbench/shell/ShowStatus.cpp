#include "shell/ShowStatus.h"

#include "core/CommStatusText.h"
#include "shell/AppMainWindow.h"
#include "shell/CMainDlg.h"

// The lambda holds its own copy of the text, so the caller's string may be gone by the time the
// window shows it.
void ShowStatus(int nLevel, const QString& text) {
    CallOnMainWindow([nLevel, text](CMainDlg& window) { window.SetStatusText(nLevel, text); });
}

void ShowStatus(int nLevel, std::string_view text) {
    ShowStatus(nLevel, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void ShowStatus(int nLevel, const char* text) {
    ShowStatus(nLevel, QString::fromUtf8(text));
}

// Negative codes count as errors too: -1 gives level 1, and only 0 gives level 0.
void ShowCommStatus(int code) {
    ShowStatus(code != 0 ? 1 : 0, CommStatusText(code));
}
