/*
 * Connects the dialog's events to the pin-order model and turns the model's answers into repaints,
 * a question and a save. Every paint builds a fresh layout from the current line counts and stores
 * it in m_model before drawing. Press, move, release and double click go to the model in pixels,
 * and its answers decide what is repainted. Both ways of closing end in closeEvent, which may ask
 * and save before the dialog finishes.
 */
#include "fwbuild/CPanelPage.h"

#include "core/Records.h"
#include "fwbuild/ParamPageTemplate.h"
#include "fwbuild/PinOrderLayout.h"
#include "fwbuild/PinOrderPainter.h"
#include "fwbuild/PixelGeometryQt.h"
#include "shell/MessageBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kDialogUnitsWide = 698;
constexpr int kDialogUnitsHigh = 419;

// Each of the four numbers is scaled and rounded by itself, so a right edge can differ by a pixel
// from the rounded sum of x and w.
QRect Place(double x, double y, double w, double h) {
    using paramdlg::kUnitX;
    using paramdlg::kUnitY;
    return QRect(qRound(x * kUnitX), qRound(y * kUnitY), qRound(w * kUnitX), qRound(h * kUnitY));
}

}  // namespace

CPanelPage::CPanelPage(ConfHexFile file, StatusReport report, QWidget* parent)
    : QDialog(parent), m_file(std::move(file)), m_report(std::move(report)) {
    setWindowTitle(QStringLiteral("TP Order"));
    const QRect client = Place(0, 0, kDialogUnitsWide, kDialogUnitsHigh);
    setFixedSize(client.size());
    auto* tips = new QLabel(QString::fromLatin1(pinorder::kTips.data(), pinorder::kTips.size()), this);
    tips->setWordWrap(true);
    tips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tips->setGeometry(Place(59, 342, 170, 61));
    m_model.ResetPins();
}

CPanelPage::~CPanelPage() = default;

pinorder::Counts CPanelPage::CurrentCounts() {
    return pinorder::ClampCounts(g_PanelConf.nTxNum, g_PanelConf.nRxNum);
}

void CPanelPage::paintEvent(QPaintEvent*) {
    const pinorder::PinOrderLayout layout = pinorder::LayOutPinOrder(CurrentCounts(), height());
    m_model.StorePaint(layout);
    QPainter painter(this);
    PaintPinOrder(painter, layout, m_model, m_file.Read(confhex::kParam, confhex::kChipVer));
}

void CPanelPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_model.OnLButtonDown(CurrentCounts(), ToPixelPoint(event->position().toPoint()));
    }
    QDialog::mousePressEvent(event);
}

void CPanelPage::mouseMoveEvent(QMouseEvent* event) {
    if (const std::optional<PixelRect> around =
            m_model.OnMouseMove(ToPixelPoint(event->position().toPoint()))) {
        // The label's last place too, so a quick move leaves no trace of it.
        if (m_rcLastDrag) {
            // Two separate updates repaint where the label was and where it is now; m_rcLastDrag
            // carries the old place to the next move.
            update(ToQRect(*m_rcLastDrag));
        }
        update(ToQRect(*around));
        m_rcLastDrag = around;
    }
    QDialog::mouseMoveEvent(event);
}

void CPanelPage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        m_model.OnLButtonUp(CurrentCounts(), ToPixelPoint(event->position().toPoint()))) {
        // Forgetting the last place keeps the next drag from repainting a rectangle of this one.
        m_rcLastDrag.reset();
        update();
    }
    QDialog::mouseReleaseEvent(event);
}

// Qt sends this event in place of the second press, and a release still follows, so OnLButtonUp
// then runs without a matching OnLButtonDown.
void CPanelPage::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is only that: it starts no drag.
    if (event->button() == Qt::LeftButton &&
        m_model.OnLButtonDblClk(CurrentCounts(), ToPixelPoint(event->position().toPoint()))) {
        update();
    }
}

// Escape reaches a QDialog as reject(), which by default sends no close event; going through
// close() makes it ask the question too.
void CPanelPage::reject() {
    close();
}

void CPanelPage::closeEvent(QCloseEvent* event) {
    OnClose();
    event->accept();
    // done() is called directly because reject() would call close() again.
    QDialog::done(QDialog::Rejected);
}

void CPanelPage::OnClose() {
    const pinorder::Counts counts = CurrentCounts();
    const std::optional<std::string> question = m_model.Question(counts);
    if (!question) {
        // Without a question the dialog closes and writes nothing.
        return;
    }
    const QMessageBox::StandardButton answer =
        ShowMessageBox(this, QString::fromStdString(*question), QStringLiteral("Tactilab"),
                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        ReportWrite(m_report, m_file.Path(), m_model.Save(m_file, counts));
    }
}
