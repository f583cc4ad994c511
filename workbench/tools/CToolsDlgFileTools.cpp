// The tools page's firmware file tools: its buttons over the headless tools in filetools/, with
// the page's message boxes and save dialog.

#include "tools/CToolsDlg.h"

#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "tools/filetools/HexMerge.h"
#include "tools/filetools/HexToBinTool.h"
#include "tools/filetools/ImageChecksum.h"
#include "tools/filetools/MainBootMerge.h"
#include "tools/filetools/ScrambleFile.h"

#include <QLineEdit>

using namespace toolsdlg;

FileToolPrompts CToolsDlg::Prompts() {
    FileToolPrompts prompts;
    prompts.message = [this](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        ShowMessageBox(this, text, caption, icon);
    };
    prompts.askYesNo = [this](const QString& text, const QString& caption) {
        return ShowMessageBox(this, text, caption, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.chooseSaveFile = [this](const QString& filter, const QString& defaultExtension) {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Save;
        request.parent = this;
        request.filter = filter;
        request.defaultExtension = defaultExtension;
        request.overwritePrompt = true;
        return ShowFileDialog(request);
    };
    return prompts;
}

void CToolsDlg::OnHexToBin() {
    ConvertHexFileToBin(Control<QLineEdit>(IDC_HEX_FILE)->text(), Prompts(), [this](const QString& path) {
        // The scrambler takes the image from here next.
        Control<QLineEdit>(IDC_BIN_FILE)->setText(path);
    });
}

void CToolsDlg::OnScramble() {
    EncryptBinaryFile(Control<QLineEdit>(IDC_BIN_FILE)->text(), m_nScrambleSeed, Prompts());
}

void CToolsDlg::MergeHexFiles() {
    ::MergeHexFiles(Control<QLineEdit>(IDC_MERGE_FILE_A)->text(),
                    Control<QLineEdit>(IDC_MERGE_FILE_B)->text(), Prompts());
}

void CToolsDlg::MergeMainBootImage() {
    ::MergeMainBootImage(Control<QLineEdit>(IDC_MAIN_HEX_FILE)->text(),
                         Control<QLineEdit>(IDC_BOOT_HEX_FILE)->text(), Prompts());
}

void CToolsDlg::OnChecksum() {
    // The checksum of the image as the chip operations would get it: converted, scrambled when
    // "Encryption" is ticked, and loaded as the page's image.
    if (LoadImageFile(QStringLiteral("Please input a file!")) == FileStageResult::Stopped) {
        return;
    }
    ShowImageChecksum(*m_Image, Prompts());
}
