#include "shell/graph/GraphLogFiles.h"

#include <QSaveFile>

bool SaveGraphListLog(const QString& path, const std::vector<std::string>& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    for (const std::string& line : lines) {
        if (file.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size())) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

bool GraphReportLog::Open(const QString& path) {
    Close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void GraphReportLog::Close() {
    if (m_file.isOpen()) {
        m_file.close();
    }
}

bool GraphReportLog::WriteLine(const std::string& line) {
    if (!m_file.isOpen()) {
        return false;
    }
    const auto size = static_cast<qint64>(line.size());
    return m_file.write(line.data(), size) == size && m_file.flush();
}
