#pragma once

#include <QAbstractTableModel>

#include <deque>
#include <string>
#include <vector>

// The rows of the graph page's packet list, newest at the top. In the normal layout a row is the
// report's whole raw text under "Data" (beside an empty "time"); in the 64-column layout each byte
// text has a column of its own, "D01" to "D64". The list is emptied when a row would make it hold
// more than kMaxRows + 1.
class GraphPacketList : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 10000;
    static constexpr int kByteColumns = 64;

    explicit GraphPacketList(QObject* parent = nullptr);

    // Adds a row at the top, unless the list is paused.
    void AddPacketRow(const std::string& rawText);
    // Adds rows at the top as AddPacketRow one by one would, the last one topmost.
    void AddPacketRows(const std::vector<std::string>& rawTexts);
    void Clear();

    // Switching the layout empties the list.
    void SetAnalyzeLayout(bool analyze);

    void SetPaused(bool paused) { m_bPaused = paused; }
    bool Paused() const { return m_bPaused; }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The cells of row (0 = top) from the first column on; cells after the last are empty.
    const std::vector<std::string>& Cells(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::deque<std::vector<std::string>> m_rows;
    bool m_bAnalyze = false;
    bool m_bPaused = false;
};
