#pragma once

#include "rawdata/scap/SCapCells.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/GridCellSource.h"

#include <functional>
#include <memory>

namespace rawdata {

// The self-capacitance views of the configuration window's three grids (differ, raw with the Ci
// trims, noise) and their set-up, over the window's newest snapshot and the S-Cap page's settings.
// A finished edit of a Ci cell goes to onCiEdit with the Ci entry and the text.
class SCapGridViews {
public:
    using Settings = std::function<const SCapViewSettings&()>;
    using CiEdit = std::function<void(int entry, const QString& text)>;

    SCapGridViews(CConfigDlg& window, Settings settings, CiEdit onCiEdit);
    ~SCapGridViews();

    // The window's self-capacitance grid views (its bank views left as they are).
    void Install();

    // SetupSCapGrids: the channel count stored (a count above 64 is not taken), then the three grids'
    // rows and columns for the layout of the moment.
    void SetupSCapGrids(int channels);

    // The layout of the moment: the window's rows per layout, channel and key counts, the page's
    // reverse option.
    SCapLayout Layout() const;

private:
    class Source;

    CConfigDlg& m_window;
    Settings m_settings;
    CiEdit m_onCiEdit;
    std::unique_ptr<Source> m_differ;
    std::unique_ptr<Source> m_raw;
    std::unique_ptr<Source> m_noise;
};

}  // namespace rawdata
