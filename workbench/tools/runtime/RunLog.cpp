/*
 * Keeps a run's text log in one file, which each Open replaces.
 */
#include "tools/runtime/RunLog.h"

#include "shell/FileUtils.h"

#include <QFileInfo>

bool RunLog::Open(const QString& path) {
    Close();
    m_path = path;
    const QFileInfo old(path);
    // isFile follows links, so isSymLink is needed to catch a dangling one. Removing a link leaves
    // its target alone.
    if (old.isSymLink() || old.isFile()) {
        QFile::remove(path);
    }
    return OpenRegularFileForLines(path, m_file);
}

void RunLog::Write(const QString& text) {
    if (!m_file.isOpen()) {
        return;
    }
    m_file.write(text.toLatin1());
    m_file.flush();
}

void RunLog::Close() {
    if (m_file.isOpen()) {
        m_file.close();
    }
}

QString TestResultPath(const QString& folder) {
    return folder + QStringLiteral("/TestResult.txt");
}
