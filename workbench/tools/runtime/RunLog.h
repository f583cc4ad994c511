#pragma once

#include <QFile>
#include <QString>

// The log of a repeated run, TestResult.txt: plain 8-bit text, lines ended by CR LF, written line
// by line (it is read while the run goes on). A run owns its log from the start of its first
// repetition to its end: nothing else deletes, reopens or writes it meanwhile.
class RunLog {
public:
    RunLog() = default;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    ~RunLog() { Close(); }

    // Deletes an old file of that name and creates it anew. Only a regular file is opened (a
    // FIFO, device or folder in its place is refused without blocking). False when it cannot be.
    bool Open(const QString& path);
    bool IsOpen() const { return m_file.isOpen(); }
    const QString& Path() const { return m_path; }

    // Writes text as it is (the caller gives the line end) and puts it on disk at once. Nothing
    // while closed.
    void Write(const QString& text);
    void Close();

private:
    QFile m_file;
    QString m_path;
};

// Where a run's log lies: the given folder (the process's current folder when the run was asked
// for) plus "/TestResult.txt".
QString TestResultPath(const QString& folder);
