#pragma once

#include "rawdata/record/DistributionChart.h"
#include "shell/widgets/ControlMap.h"

#include <QDialog>

class QChartView;
class QLineSeries;
class QValueAxis;

// "RawData or Differ Distribution Chart": the recorded values of one node, frame after frame, as a
// line chart (one series, loaded at once), and "Save Chart", which puts a picture of the chart on
// the clipboard and writes the clipboard's picture to a BMP file. The chart is drawn by the program
// itself; nothing needs installing.
class CChartDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 176;
    enum : int {
        kChartControl = 1191,
        kSaveChartButton = 1055,
    };

    CChartDlg(const rawdata::DistributionChart& chart, QWidget* parent = nullptr);
    ~CChartDlg() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }
    QChartView* ChartView() const { return m_chartView; }
    QLineSeries* Series() const { return m_series; }
    QValueAxis* HorizontalAxis() const { return m_horizontal; }
    QValueAxis* VerticalAxis() const { return m_vertical; }

    void OnSaveChart();

private:
    void SetupChart(const rawdata::DistributionChart& chart);

    ControlMap m_controls;
    QChartView* m_chartView = nullptr;
    QLineSeries* m_series = nullptr;
    QValueAxis* m_horizontal = nullptr;
    QValueAxis* m_vertical = nullptr;
};
