/*
 * Shows file dialogs from a request, through the replaceable chooser when one is set and a real
 * QFileDialog otherwise. showReal maps the request's fields onto dialog options, with
 * FileDialogNameFilters translating the filter text, then runs the dialog under a guard that
 * closes it on cancel.
 */
#include "shell/FileDialog.h"

#include "shell/EndDialogOnStop.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace {

FileDialogChooser& chooser() {
    static FileDialogChooser c;
    return c;
}

std::optional<QString> showReal(const FileDialogRequest& r) {
    if (r.cancel.stop_requested()) {
        return std::nullopt;
    }
    // On the heap and watched: the parent may go while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(r.parent, r.caption);
    const bool save = r.kind == FileDialogRequest::Kind::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // fileMustExist counts only for Open; a Save must be able to name a new file.
    dialog->setFileMode(!save && r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's option is the negative one, hence the inversion.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = FileDialogNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    dialog->setDefaultSuffix(r.defaultExtension);
    if (!r.initialName.isEmpty()) {
        dialog->selectFile(r.initialName);
    }
    int answer = QDialog::Rejected;
    {
        // Lives just around exec: a cancel arriving since the check at the top still ends the
        // dialog, and the guard is gone before the dialog is deleted.
        const EndDialogOnStop closeOnCancel(r.cancel, dialog, QDialog::Rejected);
        answer = dialog->exec();
    }
    std::optional<QString> chosen;
    // Null when the parent took the dialog with it; the result is then nullopt, and there is
    // nothing left to delete.
    if (dialog) {
        if (answer == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            chosen = QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
        }
        delete dialog.data();
    }
    return chosen;
}

}  // namespace

std::optional<QString> ShowFileDialog(const FileDialogRequest& request) {
    return chooser() ? chooser()(request) : showReal(request);
}

FileDialogChooser SetFileDialogChooser(FileDialogChooser c) {
    return std::exchange(chooser(), std::move(c));
}

QStringList FileDialogNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // "dat files (*.dat)|*.dat||" splits into four parts, the last two empty: i = 0 gives the one
    // filter, and at i = 2 the empty text ends the loop. A last text without a partner is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        if (text.isEmpty()) {
            break;
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // "*.Dat" yields "*.Dat", "*.dat" and "*.DAT"; for "*.dat" the first two are equal,
            // and the contains test keeps one.
            for (const QString& form :
                 {pattern.trimmed(), pattern.trimmed().toLower(), pattern.trimmed().toUpper()}) {
                if (!form.isEmpty() && !patterns.contains(form)) {
                    patterns.append(form);
                }
            }
        }
        result.append(QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' '))));
    }
    return result;
}
