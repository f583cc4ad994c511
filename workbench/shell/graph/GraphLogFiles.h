#pragma once

#include <QFile>
#include <QString>

#include <string>
#include <vector>

// The graph page's two log files.

// "Save Log": the lines written to a new file that replaces path only once it is complete. False
// when the file cannot be written; an existing file is then left as it was.
bool SaveGraphListLog(const QString& path, const std::vector<std::string>& lines);

// The report log: a file that grows by one line per report and is flushed after every line, so it
// is complete up to the last report whenever the program stops.
class GraphReportLog {
public:
    GraphReportLog() = default;
    ~GraphReportLog() { Close(); }
    GraphReportLog(const GraphReportLog&) = delete;
    GraphReportLog& operator=(const GraphReportLog&) = delete;

    // Opens path emptied; a log already open is closed first. False when it cannot be opened.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    QString FileName() const { return m_file.fileName(); }

    // Writes the line and flushes it. False when either fails.
    bool WriteLine(const std::string& line);

private:
    QFile m_file;
};
