#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include <deque>
#include <vector>

// One touch report as the picture viewer lists it: its gesture code and its raw bytes as text.
struct GestureReportRow {
    QString gesture;
    QString frame;
};

// The report list of the picture viewer's settings panel: newest row first, columns "Gesture
// Code" and "Frame Data". It holds at most kMaxRows rows: the report after that starts a fresh
// list, so a long session cannot grow it without bound.
class GestureReportList : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 2048;

    using QAbstractTableModel::QAbstractTableModel;

    void AddRow(const QString& gesture, const QString& frame);
    // Adds rows as AddRow one by one would, the last one topmost.
    void AddRows(const std::vector<GestureReportRow>& rows);
    void Clear();
    const std::deque<GestureReportRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::deque<GestureReportRow> m_rows;
};

// The saved form of the list: the line "No    Gesture   FrameData", then per row from the top
// its number from 0 (as "%-6d"), its gesture text, eight blanks and its frame text; every line
// ends with CR LF.
QByteArray GestureReportLogText(const std::deque<GestureReportRow>& rows);
