/*
 * Builds the cells of the differ, raw and noise grids for self-capacitance data. Each grid has a
 * Source that makes a cell on demand from the snapshot the window shows, so no cell contents are
 * kept here. Install hands the sources to the window with the set-up call, which stores a channel
 * count, publishes it and reshapes the three grid models. Page settings come through a callback at
 * each query, and a finished Ci edit leaves through another.
 */
#include "rawdata/ui/scap/SCapGridViews.h"

#include "rawdata/ui/MatrixGridModel.h"

namespace rawdata {

namespace {

enum class Grid { Differ, Raw, Noise };

SCapLayout LayoutOf(const SCapSettings& scap, bool reverse) {
    return {scap.rowsPerGroup, scap.channels, scap.keys, reverse};
}

QVector<MatrixGridModel::Column> ColumnsOf(const std::vector<SCapColumn>& columns) {
    QVector<MatrixGridModel::Column> out;
    for (const SCapColumn& c : columns) {
        out.append({QString::fromStdString(c.caption), c.width});
    }
    return out;
}

}  // namespace

class SCapGridViews::Source : public GridCellSource {
public:
    Source(SCapGridViews& views, Grid grid) : m_views(views), m_grid(grid) {}

    QString Text(int column, int row) const override { return QString::fromStdString(At(column, row).text); }
    CellColours Colours(int column, int row) const override { return At(column, row).colours; }
    // Builds the cell once for both text and colours; calling Text and Colours separately would
    // build it twice.
    void Cell(int column, int row, QString& text, CellColours& colours) const override {
        SCapCell cell = At(column, row);
        text = QString::fromStdString(cell.text);
        colours = cell.colours;
    }
    QStringList WidestTexts(int column) const override {
        // Indexed by the numeric value of Grid, so the order here must match that enum: Noise is 2
        // and picks the third entry.
        static constexpr SCapGrid kGrids[] = {SCapGrid::Differ, SCapGrid::Raw, SCapGrid::Noise};
        QStringList texts;
        for (const std::string& text :
             SCapWidestTexts(kGrids[static_cast<int>(m_grid)], m_views.Layout(), column)) {
            texts.append(QString::fromStdString(text));
        }
        return texts;
    }
    bool Editable(int column, int row) const override {
        return m_grid == Grid::Raw && CiEntry(column, row).has_value();
    }
    void EndEdit(int column, int row, const QString& text) override {
        // The entry is looked up again when the edit ends: text for a cell that holds no Ci entry
        // by then, or with no callback set, is dropped.
        if (const auto entry = CiEntry(column, row); entry && m_views.m_onCiEdit) {
            m_views.m_onCiEdit(*entry, text);
        }
    }

private:
    std::optional<int> CiEntry(int column, int row) const {
        return SCapCiEntryAt(m_views.Layout(), m_views.m_settings().ciMode, column, row);
    }
    SCapCell At(int column, int row) const {
        const RawDataSnapshot& s = m_views.m_window.Shown();
        const SCapViewSettings& settings = m_views.m_settings();
        // Only points into the snapshot and the settings, so it must not outlive this call.
        const SCapViewData d{
            .layout = LayoutOf(s.scap, settings.reverse),
            .raw = &s.scapRaw,
            .differ = &s.scapDiffer,
            .noise = &s.scapNoise,
            .ci = &s.scap.ci,
            .noiseAverage = s.noiseAvg,
            .noiseRunning = s.noiseRunning,
            .settings = &settings,
        };
        switch (m_grid) {
            case Grid::Differ:
                return SCapDifferCell(d, column, row);
            case Grid::Raw:
                return SCapRawCell(d, column, row);
            case Grid::Noise:
                return SCapNoiseCell(d, column, row);
        }
        return {};
    }

    SCapGridViews& m_views;
    Grid m_grid;
};

SCapGridViews::SCapGridViews(CConfigDlg& window, Settings settings, CiEdit onCiEdit)
    : m_window(window),
      m_settings(std::move(settings)),
      m_onCiEdit(std::move(onCiEdit)),
      m_differ(std::make_unique<Source>(*this, Grid::Differ)),
      m_raw(std::make_unique<Source>(*this, Grid::Raw)),
      m_noise(std::make_unique<Source>(*this, Grid::Noise)) {}

// Defined here because the unique_ptr members need the complete Source type to delete it.
SCapGridViews::~SCapGridViews() = default;

// The window gets raw pointers and a lambda holding this; ownership stays here, so this object
// must outlive their use.
void SCapGridViews::Install() {
    m_window.SetGridViews({
        .scapDiffer = m_differ.get(),
        .scapRaw = m_raw.get(),
        .scapNoise = m_noise.get(),
        .setupSCapGrids = [this](int channels) { SetupSCapGrids(channels); },
    });
}

SCapLayout SCapGridViews::Layout() const {
    const SCapSettings scap = m_window.Engine().WithState([](const RawDataState& s) { return s.scap; });
    return LayoutOf(scap, m_settings().reverse);
}

void SCapGridViews::SetupSCapGrids(int channels) {
    // A count past the 64 values of a frame is not taken.
    if (channels < 0 || channels > kMaxSCapValues) {
        return;
    }
    RawDataEngine& engine = m_window.Engine();
    // The range check above makes the narrowing cast lossless. Publishing and then showing the
    // newest snapshot comes before the models change, so cells drawn afterwards use the same
    // channel count as the new columns.
    engine.WithState([&](RawDataState& s) { s.scap.channels = static_cast<std::uint8_t>(channels); });
    engine.Publish();
    m_window.ShowNewestSnapshot();
    const SCapGridShape shape = SCapGridShapeOf(Layout(), m_settings().numbers);
    const struct {
        MatrixGridModel& model;
        int rows;
        const std::vector<SCapColumn>& columns;
    } grids[] = {
        {m_window.DifferModel(), shape.differRows, shape.differColumns},
        {m_window.RawModel(), shape.rawRows, shape.rawColumns},
        {m_window.NoiseModel(), shape.noiseRows, shape.noiseColumns},
    };
    for (const auto& g : grids) {
        g.model.SetRowCount(g.rows);
        // The first column stays and the rest are replaced, so repeated set-ups do not pile
        // columns up. The refresh comes last, once rows and columns agree.
        g.model.RemoveColumnsAfterFirst();
        g.model.AppendColumns(ColumnsOf(g.columns));
        g.model.RefreshAll();
    }
}

}  // namespace rawdata
