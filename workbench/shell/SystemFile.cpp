#include "shell/SystemFile.h"

#include "core/SystemFileFormat.h"
#include "hidbridge.h"
#include "shell/AppPaths.h"
#include "shell/CommTable.h"
#include "shell/ShellLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <span>

bool ReadSystemFile(const QString& path, LinkConf& link, PanelConf& panel) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isWritable()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.read(static_cast<qint64>(kSystemFileBytes));
    DecodeSystemFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())),
                     link, panel);
    return true;
}

bool WriteSystemFile(const QString& path, const LinkConf& link, const PanelConf& panel) {
    const SystemFileBytes bytes = EncodeSystemFile(link, panel);
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk, a file size limit) shows in write()'s count;
    // through the buffer it would be lost in the flush and a cut-short file committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        file.cancelWriting();  // the temporary file goes, the old file stays
        return false;
    }
    return file.commit();
}

void LoadSystemFile() {
    LoadSystemFileFrom(SystemFilePath());
}

void LoadSystemFileFrom(const QString& path) {
    if (ReadSystemFile(path, g_LinkConf, g_PanelConf)) {
        auto replaced = SanitizeLinkConf(g_LinkConf);
        const auto panelReplaced = SanitizePanelConf(g_PanelConf);
        replaced.insert(replaced.end(), panelReplaced.begin(), panelReplaced.end());
        for (const auto name : replaced) {
            qCWarning(lcShell).noquote()
                << path << ": field" << QString::fromUtf8(name.data(), qsizetype(name.size()))
                << "out of range, start value used";
        }
    }
    KV_SetUsbPidVid(static_cast<std::uint16_t>(g_PanelConf.nUsbPid),
                    static_cast<std::uint16_t>(g_PanelConf.nUsbVid));
    if (CComm* comm = CurrentComm()) {
        comm->m_nInterface = g_LinkConf.nInterface;
    }
    SyncCommParams();
}

bool SaveSystemFile() {
    return SaveSystemFileTo(SystemFilePath());
}

bool SaveSystemFileTo(const QString& path) {
    const bool saved = WriteSystemFile(path, g_LinkConf, g_PanelConf);
    if (!saved) {
        qCInfo(lcShell).noquote() << path << "not saved";
    }
    return saved;
}
