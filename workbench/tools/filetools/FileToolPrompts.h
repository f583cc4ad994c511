#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

// How the firmware file tools talk to the operator: the tools page answers these with its own
// message boxes and save dialog; tests answer them directly.
struct FileToolPrompts {
    // Shows a message box and returns when it is closed.
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)> message;
    // A Yes/No question with the question icon; true for Yes.
    std::function<bool(const QString& text, const QString& caption)> askYesNo;
    // A save dialog that asks before an existing file is chosen; the chosen path, nullopt on Cancel.
    // filter in "text|pattern||" form, defaultExtension without its dot.
    std::function<std::optional<QString>(const QString& filter, const QString& defaultExtension)>
        chooseSaveFile;

    void Say(const char* text, const char* caption, QMessageBox::Icon icon) const {
        if (message) {
            message(QString::fromLatin1(text), QString::fromLatin1(caption), icon);
        }
    }
    void Error(const char* text) const { Say(text, "Error", QMessageBox::Critical); }
};

// The filter and default extension of the tools' save dialogs for binary images.
inline constexpr const char* kBinarySaveFilter = "Binary files (*.bin)|*.bin||";
inline constexpr const char* kBinaryExtension = "bin";
