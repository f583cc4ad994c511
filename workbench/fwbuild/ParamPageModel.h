#pragma once

#include "fwbuild/ConfHexIni.h"
#include "fwbuild/ParamTrims.h"
#include "fwbuild/StatusReport.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class BuildChipSettings;

// One drop-down list of the parameter page.
struct ParamList {
    std::vector<std::string> items;
    int selected = -1;     // -1: no entry selected
    std::string editText;  // the edit field's text while no entry is selected (editable lists)
    bool enabled = true;
};

// A trim grid's shape. Its cells' texts are not stored: the page gives them on demand from its
// trims.
struct GridShape {
    struct Column {
        std::string caption;
        int width = 0;  // pixels
    };
    std::vector<Column> columns;
    int rows = 0;
    int rowHeight = 0;  // pixels
    int fixedColumns = 0;
};

// The parameter page of the firmware build window, without widgets: the build settings it shows
// and writes to Conf_Hex.ini, the chip's trims in two grids, and what each list choice and cell
// edit does. The window's chip settings and writers are the BuildChipSettings it is given; the
// channel counts are those of the panel record.
//
// A view starts the page with ClearTrims, ReadTrimsFromChip and LoadHexParams, in this order, then
// passes the operator's list choices and cell edits to the handlers and shows the lists, grid
// shapes and cell texts afterwards. Everything runs on the GUI thread.
class ParamPageModel {
public:
    ParamPageModel(BuildChipSettings& window, ConfHexFile file, StatusReport report);

    // Page start.
    void ClearTrims();
    // Reads the trims of the channels in use from the chip (at start and after a count change).
    // When the chip cannot give them the stored trims stay, their cells are marked, and the status
    // line says so; when the link stops answering the reads end there, and the status line says
    // how many accesses went through.
    void ReadTrimsFromChip();
    // Sets up the grids and lists from the window's values, the panel record, the link record's
    // interface and the file, and writes the file's page-start keys.
    void LoadHexParams();

    const ParamList& List(int id) const;
    const GridShape& TxGrid() const { return m_txGrid; }
    const GridShape& RxGrid() const { return m_rxGrid; }
    const ParamTrims& Trims() const { return m_trims; }
    // The channels the page works with: the panel record's counts, at most what the trim arrays
    // hold (28 Tx, 16 Rx).
    int TxCount() const;
    int RxCount() const;

    // Cell texts on demand; blank outside the channels in use.
    std::string TxCellText(int row, int column) const;
    std::string RxCellText(int row, int column) const;
    // False for a trim cell whose value is not the chip's (it could not be read or written).
    bool TxCellFromChip(int row, int column) const;
    bool RxCellFromChip(int row, int column) const;
    // An edited cell: a trim cell stores the value and writes it to the chip.
    void OnSetTxCellText(int row, int column, std::string_view text);
    void OnSetRxCellText(int row, int column, std::string_view text);

    // A list entry chosen (position from 0).
    void OnSelchangeChipVer(int position);
    void OnSelchangeTxNum(int position);
    void OnSelchangeRxNum(int position);
    void OnSelchangeVol(int position);
    void OnSelchangeGain(int position);
    void OnSelchangeInterface(int position);
    void OnSelchangeSlaveAddr(int position);
    void OnSelchangeProtocol(int position);
    void OnSelchangeIoLevel(int position);
    void OnSelchangeReportPoints(int position);
    void OnSelchangeScanSelect(int position);
    void OnSelchangeScanMethod(int position);
    // Dispatches to the handler of list id.
    void OnSelchange(int id, int position);

    static constexpr int kTxRowHeight = 20;
    static constexpr int kRxRowHeight = 25;
    static constexpr int kMaxUsedTx = 80;

private:
    ParamList& Mutable(int id);
    // Chooses position in list id from the operator (false when there is no such entry).
    bool Choose(int id, int position);
    void SetupGrids(std::uint32_t txNum, std::uint32_t rxNum);
    void SetupRxGrid(int rxCount);
    void FillNumbers(int id, int first, int last);
    void FillGainAndVoltage();
    void EditCell(TrimKind kind, int channel, std::string_view text);
    // The file's writes: one value, or a batch; a failure is reported in the status line.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    void Report(const IniFileStatus& status);
    void ReportText(int level, const std::string& text) const;

    BuildChipSettings& m_window;
    ConfHexFile m_file;
    StatusReport m_report;
    ParamTrims m_trims;
    std::map<int, ParamList> m_lists;
    GridShape m_txGrid;
    GridShape m_rxGrid;
};
