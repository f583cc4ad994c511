#pragma once

#include "fwbuild/ConfHexIni.h"
#include "fwbuild/PinOrderModel.h"
#include "fwbuild/StatusReport.h"

#include <QDialog>

#include <optional>

// The pin-order editor "TP Order": the chip's pins and the panel's lines, a pin dragged onto the
// line it is wired to. A thin view over PinOrderModel: it lays out and draws what the model holds,
// and passes the pointer to it with the panel record's line counts as they are at that moment.
//
// Closing it (its close box or Escape) with pins placed asks whether to save the order, and a Yes
// writes TP_TX_ORDER and then TP_RX_ORDER to Conf_Hex.ini.
class CPanelPage : public QDialog {
    Q_OBJECT
public:
    CPanelPage(ConfHexFile file, StatusReport report, QWidget* parent = nullptr);
    ~CPanelPage() override;

    PinOrderModel& Model() { return m_model; }

    static constexpr unsigned kTemplateId = 159;

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The panel record's line counts, read anew for every paint and pointer event.
    static pinorder::Counts CurrentCounts();
    void OnClose();

    ConfHexFile m_file;
    StatusReport m_report;
    PinOrderModel m_model;
    std::optional<PixelRect> m_rcLastDrag;
};
