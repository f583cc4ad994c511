#include "rawdata/ui/record/CChartDlg.h"

#include "rawdata/ui/record/ChartBitmap.h"
#include "shell/FileDialog.h"
#include "shell/FileUtils.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QValueAxis>

#include <algorithm>

using rawdata::DistributionChart;

namespace {

// The default ending offered by the save dialog; a file name never ends in the stored blank.
const char* const kBmpDefaultEnding = "bmp ";
const char* const kBmpFilter = "BMP File(*.bmp)|*.bmp|| ";

// A value scale on an axis: its range, ticks at its major divisions, minor ticks within them.
void ApplyScale(QValueAxis* axis, const rawdata::ChartValueScale& scale) {
    axis->setRange(scale.minimum, scale.maximum);
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setTickCount(std::max(scale.majorDivision, 1) + 1);
    axis->setMinorTickCount(std::max(scale.minorDivision - 1, 0));
}

}  // namespace

CChartDlg::CChartDlg(const DistributionChart& chart, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("RawData or Differ Distribution Chart"));
    resize(720, 480);

    // The view owns the chart it is made with.
    m_chartView = m_controls.Add(kChartControl, new QChartView(new QChart, this));
    auto* save = m_controls.Add(kSaveChartButton, new QPushButton(QStringLiteral("Save Chart"), this));
    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }
    save->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_chartView, 1);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &CChartDlg::OnSaveChart);
    SetupChart(chart);
}

CChartDlg::~CChartDlg() = default;

void CChartDlg::SetupChart(const DistributionChart& chart) {
    QChart* c = m_chartView->chart();
    c->setTitle(QString::fromStdString(chart.title));
    c->legend()->hide();
    c->setBackgroundBrush(Qt::white);

    m_series = new QLineSeries;
    c->addSeries(m_series);
    m_horizontal = new QValueAxis;
    m_vertical = new QValueAxis;
    m_horizontal->setTitleText(QString::fromStdString(chart.horizontalTitle));
    m_vertical->setTitleText(QString::fromStdString(chart.verticalTitle));
    m_horizontal->setLabelFormat(QStringLiteral("%d"));
    m_horizontal->setGridLineVisible(false);  // no major grid lines across the frames
    c->addAxis(m_horizontal, Qt::AlignBottom);
    c->addAxis(m_vertical, Qt::AlignLeft);
    m_series->attachAxis(m_horizontal);
    m_series->attachAxis(m_vertical);

    if (chart.categoryAuto) {
        // No data yet: the scale over the frames the recording took.
        ApplyScale(m_horizontal, chart.horizontal);
    } else {
        // One row per value, numbered from 1, a tick and label every divisionsPerTick rows.
        m_horizontal->setRange(0, std::max(chart.rowCount, 1));
        m_horizontal->setTickType(QValueAxis::TicksDynamic);
        m_horizontal->setTickAnchor(0);
        m_horizontal->setTickInterval(std::max(chart.divisionsPerTick, 1));
        m_horizontal->setMinorTickCount(0);
    }
    ApplyScale(m_vertical, chart.vertical);

    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(chart.values.size()));
    for (std::size_t i = 0; i < chart.values.size(); ++i) {
        points.append(QPointF(static_cast<double>(i + 1), chart.values[i]));
    }
    m_series->replace(points);

    m_chartView->setRenderHint(QPainter::Antialiasing);
}

void CChartDlg::OnSaveChart() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.parent = this;
    request.filter = QString::fromLatin1(kBmpFilter);
    request.defaultExtension = QString::fromLatin1(kBmpDefaultEnding).trimmed();
    request.overwritePrompt = true;

    // The picture goes through the clipboard, so it can be pasted elsewhere too.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setPixmap(m_chartView->grab());

    const std::optional<QString> path = ShowFileDialog(request);
    if (!path) {
        return;
    }
    const QImage picture = clipboard->image();
    if (picture.isNull()) {
        ShowMessageBox(this, QStringLiteral("CF_BITMAP   not   available "), ProgramName(),
                       QMessageBox::Warning);
        return;
    }
    const QScreen* screen = m_chartView->screen();
    const int depth = screen != nullptr ? screen->depth() : 32;
    if (SaveFileAtomically(*path, ChartBitmapFile(picture, depth)) != FileSaveResult::Saved) {
        ShowMessageBox(this, QStringLiteral("Create file failed!"), QStringLiteral("Error"),
                       QMessageBox::Critical);
    }
}
