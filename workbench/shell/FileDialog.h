#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

class QWidget;

// The workbench's open and save dialogs. Every dialog goes through one replaceable chooser, so
// tests answer them without a window appearing and without blocking. (A worker thread asks through
// AskFileDialog, shell/CrossThreadAsk.h.)
struct FileDialogRequest {
    enum class Kind { Open, Save };

    Kind kind = Kind::Open;
    QWidget* parent = nullptr;
    // Empty: the dialog's own caption.
    QString caption;
    // In pairs, "text|patterns|text|patterns||", patterns separated by ';', as the pages give them:
    // "dat files (*.dat)|*.dat||". The texts are shown as they are.
    QString filter;
    // Without the dot; added to a name chosen without an extension.
    QString defaultExtension;
    // The name (or path) the dialog starts with.
    QString initialName;
    // Save: ask before an existing file is chosen.
    bool overwritePrompt = true;
    // Open: only an existing file can be chosen.
    bool fileMustExist = false;
    // When requested, a dialog not yet shown is not shown, and one on show is closed as cancelled.
    std::stop_token cancel;
};

// The full path of the chosen file; nullopt when the operator cancelled.
using FileDialogChooser = std::function<std::optional<QString>(const FileDialogRequest&)>;

// Shows the dialog (through the chooser when one is set) and returns the choice. GUI thread only.
std::optional<QString> ShowFileDialog(const FileDialogRequest& request);

// Replaces the chooser; an empty one restores the real dialog. Returns the previous chooser.
FileDialogChooser SetFileDialogChooser(FileDialogChooser chooser);

// The dialog's name filters for a filter in pairs: each text followed by its patterns, in lower and
// upper case too (file names on Linux keep their case; the patterns are meant without it).
// "dat files (*.dat)|*.dat||" gives {"dat files (*.dat) (*.dat *.DAT)"}; the dialog shows only the
// text.
QStringList FileDialogNameFilters(const QString& filter);
