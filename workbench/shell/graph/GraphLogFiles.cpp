/*
 * Writes packet lists in one go through an atomic save, and report lines one at a time to a file
 * kept open between reports.
 */
#include "shell/graph/GraphLogFiles.h"

#include "shell/FileUtils.h"

bool SaveGraphListLog(const QString& path, const std::vector<std::string>& lines) {
    QByteArray bytes;
    for (const std::string& line : lines) {
        bytes.append(line.data(), static_cast<qsizetype>(line.size()));
    }
    return SaveFileAtomically(path, bytes) == FileSaveResult::Saved;
}

bool GraphReportLog::Open(const QString& path) {
    Close();
    return OpenRegularFileForLines(path, m_file);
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
    // A short write counts as failure and skips the flush, so true means the whole line has left
    // QFile's buffer.
    const auto size = static_cast<qint64>(line.size());
    return m_file.write(line.data(), size) == size && m_file.flush();
}
