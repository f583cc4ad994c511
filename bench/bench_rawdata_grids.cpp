// The GUI thread's cost of showing one frame of an 80 x 80 panel in the configuration window: a
// full repaint of its three grids (81 rows by 82 columns each: 80 Tx rows and the trim row, the
// title column, 80 Rx columns and the trim column), every cell asked for its text and colours.
// The touch read thread hands each report to the GUI thread and waits for it to be taken, so a
// repaint must stay well below a report's interval (under 5 ms).
//
// BM_RepaintOnScreen: the window at 1920 x 1040 with the noise grid shown, the three grids
// repainted as they sit (the cells on screen). BM_RepaintEveryCell: each grid sized to show all of
// its cells. BM_TakeSnapshot: handing the newest snapshot to the window and marking the grids.
// Offscreen platform, raster painting.

#include "QtBenchMain.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/MatrixGridView.h"
#include "shell/CommTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace rawdata;

constexpr std::uint32_t kChannels = 80;

struct Window {
    QTemporaryDir profile;
    std::unique_ptr<CConfigDlg> page;
    MatrixGridView* grids[3] = {};
    int visibleCells = 0;

    Window() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
        g_pComm = CreateProtocolTable();
        page = std::make_unique<CConfigDlg>(std::make_unique<platform::ManualTimer>());
        page->Create(CConfigDlg::kTemplateId, nullptr);
        g_PanelConf.nTxNum = kChannels;
        g_PanelConf.nRxNum = kChannels;
        page->SetUsedTx(kChannels, 0);
        page->SetUsedRx(kChannels);
        page->Engine().WithState([](RawDataState& s) {
            for (std::uint32_t t = 0; t < kChannels; ++t) {
                for (std::uint32_t r = 0; r < kChannels; ++r) {
                    const auto d = static_cast<std::int32_t>((t * 131 + r * 17) % 1600) - 300;
                    s.differ[t][r] = d;
                    s.raw[t][r] = 8000 + d;
                    s.noise[t][r] = static_cast<float>((t + r) % 7) * 0.37f;
                }
            }
            s.headerSelection = 1;
        });
        page->Engine().Publish();
        page->ShowNewestSnapshot();
        page->resize(1920, 1040);
        page->show();
        grids[0] = static_cast<MatrixGridView*>(page->Control(CConfigDlg::kDifferGrid));
        grids[1] = static_cast<MatrixGridView*>(page->Control(CConfigDlg::kRawGrid));
        grids[2] = static_cast<MatrixGridView*>(page->Control(CConfigDlg::kNoiseGrid));
        grids[2]->show();
        QApplication::processEvents();
    }
    ~Window() {
        page.reset();
        for (auto& comm : g_pComm) {
            comm.reset();
        }
    }

    void CountVisibleCells() {
        visibleCells = 0;
        for (MatrixGridView* g : grids) {
            const QRect area = g->viewport()->rect();
            for (int r = 0; r < g->model()->rowCount(); ++r) {
                for (int c = 0; c < g->model()->columnCount(); ++c) {
                    visibleCells += area.intersects(g->visualRect(g->model()->index(r, c))) ? 1 : 0;
                }
            }
        }
    }
    void Repaint() {
        for (MatrixGridView* g : grids) {
            g->viewport()->repaint();
        }
    }
};

void BM_RepaintOnScreen(benchmark::State& state) {
    Window w;
    w.CountVisibleCells();
    for (auto _ : state) {
        w.Repaint();
    }
    state.counters["cells"] = w.visibleCells;
}

void BM_RepaintEveryCell(benchmark::State& state) {
    Window w;
    // Views of their own on the window's three grids, each as large as all of its cells.
    MatrixGridModel* models[] = {&w.page->DifferModel(), &w.page->RawModel(), &w.page->NoiseModel()};
    std::vector<std::unique_ptr<MatrixGridView>> views;
    int cells = 0;
    for (MatrixGridModel* model : models) {
        auto view = std::make_unique<MatrixGridView>();
        view->SetGridModel(model);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        int width = 4;
        for (int c = 0; c < model->columnCount(); ++c) {
            width += view->columnWidth(c);
        }
        view->resize(width, view->horizontalHeader()->sizeHint().height() + 20 * model->rowCount() + 4);
        view->show();
        cells += model->rowCount() * model->columnCount();
        views.push_back(std::move(view));
    }
    QApplication::processEvents();
    for (auto _ : state) {
        for (auto& view : views) {
            view->viewport()->repaint();
        }
    }
    state.counters["cells"] = cells;
}

void BM_TakeSnapshot(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.page->Engine().Publish();
        w.page->ShowNewestSnapshot();
    }
}

BENCHMARK(BM_RepaintOnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, true);
}
