// The chip configuration file ("Output Conf..." and "Input Conf..." of the M-Cap configuration
// page): the file codec and the load are headless (rawdata/conffile/); this is the window's part:
// the dialogs, the messages, the window's counts and grids.

#include "core/Records.h"
#include "platform/RegularFileRead.h"
#include "rawdata/conffile/ChipCalibFile.h"
#include "rawdata/conffile/ChipCalibLoad.h"
#include "rawdata/ui/CConfigDlg.h"
#include "shell/FileDialog.h"
#include "shell/FileUtils.h"
#include "shell/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QResizeEvent>

using namespace rawdata;

namespace {

FileDialogRequest ConfFileRequest(QWidget* parent, FileDialogRequest::Kind kind) {
    FileDialogRequest request;
    request.kind = kind;
    request.parent = parent;
    request.filter = QString::fromLatin1(kChipCalibFileFilter);
    request.defaultExtension = QString::fromLatin1(kChipCalibFileExtension);
    request.overwritePrompt = true;
    request.fileMustExist = kind == FileDialogRequest::Kind::Open;
    return request;
}

void ShowError(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, text, QStringLiteral("Error"), QMessageBox::Critical);
}

}  // namespace

void CConfigDlg::SaveConfFile() {
    const std::optional<QString> path = ShowFileDialog(ConfFileRequest(this, FileDialogRequest::Kind::Save));
    if (!path) {
        return;
    }
    const ChipCalibFile file = m_engine->WithState([](const RawDataState& s) {
        return ChipCalibFileOf(s.config, g_PanelConf.nTxNum, g_PanelConf.nRxNum);
    });
    const std::vector<std::uint8_t> bytes = EncodeChipCalibFile(file);
    if (SaveFileAtomically(*path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size()))) !=
        FileSaveResult::Saved) {
        ShowError(this, QStringLiteral("Create file failed!"));
    }
}

void CConfigDlg::LoadConfFile() {
    const std::optional<QString> path = ShowFileDialog(ConfFileRequest(this, FileDialogRequest::Kind::Open));
    if (!path) {
        return;
    }
    // The record is read whole and checked before anything changes: a file that is not a
    // configuration file changes nothing and sends nothing. Bytes after the record are not read.
    const platform::RegularFileRead read = platform::readRegularFile(
        QFile::encodeName(*path).toStdString(), kChipCalibFileBytes, platform::ReadExtent::Prefix);
    if (!read.ok()) {
        ShowError(this, QStringLiteral("Can't open file!"));
        return;
    }
    const DecodedChipCalibFile decoded = DecodeChipCalibFile(read.bytes);
    if (!decoded.ok()) {
        ShowError(this, decoded.error == ChipCalibFileError::TooShort
                            ? QStringLiteral("Invalid conf file: it is too short!")
                            : QStringLiteral("Invalid conf file: the Tx or Rx count is not 1 to 80!"));
        return;
    }
    const ChipCalibFile& file = decoded.file;
    const ChipCalibLoadResult result = ApplyChipCalibFile(
        *m_engine, file, [this](std::uint32_t tx, std::uint32_t rx) { SetPanelCounts(tx, rx); });

    // The layout redone as for a new size, then the grids rebuilt for the counts, which go to the
    // chip unless the link was found dead.
    QResizeEvent resize(size(), size());
    QCoreApplication::sendEvent(this, &resize);
    const bool send = !result.writes.Stopped();
    SetUsedTx(file.txNum, 0, send);
    SetUsedRx(file.rxNum, send);
    update();
    if (!result.Ok()) {
        ShowError(this, QString::fromStdString(result.FailureText()));
    }
}
