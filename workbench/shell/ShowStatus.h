#pragma once

#include <QString>

#include <string_view>

// Shows text in the main window's status bar: red and bold as an error when nLevel is 1, green
// for 0 or any other value. Callable from any thread: from another thread the text is handed to
// the GUI thread and shown there. Dropped while there is no main window.
void ShowStatus(int nLevel, const QString& text);
void ShowStatus(int nLevel, std::string_view text);
void ShowStatus(int nLevel, const char* text);

// Shows the text of a status code, as an error when it is not 0.
void ShowCommStatus(int code);
