/*
 * Paints the diagram in the page's coordinates through a painter shifted by the frame's corner.
 * Each paint first fills the frame and has the diagram lay out its blocks, then chooses one font
 * size for all names and draws block after block. The layout is stored in the shared
 * FunctionDiagram, so the rectangles drawn here are the ones its pointer handlers test.
 */
#include "fwbuild/FunctionDiagramView.h"

#include "fwbuild/BlockGradient.h"
#include "fwbuild/FunctionDiagram.h"
#include "fwbuild/PixelGeometryQt.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

constexpr Rgb kFrameColour{180, 210, 255};
constexpr Rgb kNameColour{85, 56, 185};

// A 1-pixel sunken edge along the rectangle's outermost pixels.
void DrawSunkenEdge(QPainter& painter, const PixelRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // Right and bottom lie one past the last pixel, hence the -1 below. The bottom and right
    // strips are filled last and own the corners they share with the other two.
    painter.fillRect(QRect(r.left, r.top, r.Width(), 1), topLeft);
    painter.fillRect(QRect(r.left, r.top, 1, r.Height()), topLeft);
    painter.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), bottomRight);
    painter.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), bottomRight);
}

// Below this the names would no longer be legible; none comes near it with the usual fonts.
constexpr int kSmallestNamePixels = 9;
constexpr int kNamePixels = 14;

}  // namespace

// Measures against the block widths of the last Layout, so a call before it would compare names
// with rectangles not yet set.
QFont FunctionDiagramView::NameFont() const {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::DemiBold);
    // Where Arial itself is missing, its stand-in may be wider: the size steps down until every
    // name fits its block.
    for (int pixels = kNamePixels; pixels >= kSmallestNamePixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const bool fits =
            std::all_of(m_diagram.Blocks().begin(), m_diagram.Blocks().end(), [&](const FunctionBlock& b) {
                // The indent is taken off first: a block 200 pixels wide leaves 160 for its name.
                return metrics.horizontalAdvance(QString::fromStdString(b.name)) <=
                       b.rc.Width() - FunctionDiagram::kTextIndent;
            });
        if (fits) {
            break;
        }
    }
    // If no size fits, the loop runs out and the font keeps the smallest size, 9.
    return font;
}

FunctionDiagramView::FunctionDiagramView(FunctionDiagram& diagram, const PixelRect& frame, QWidget* parent)
    : QWidget(parent), m_diagram(diagram), m_frame(frame) {
    // Without this the view would take the clicks and moves meant for the page beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(ToQRect(frame));
}

void FunctionDiagramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn in the page's coordinates, where the blocks' rectangles are.
    painter.translate(-m_frame.left, -m_frame.top);
    painter.setBackgroundMode(Qt::TransparentMode);

    const QPalette& colours = palette();
    painter.fillRect(ToQRect(m_frame), ToQColor(kFrameColour));
    DrawSunkenEdge(painter, m_frame, colours.color(QPalette::Dark), colours.color(QPalette::Light));
    // Must come before NameFont and the loop below, which both read the block rectangles.
    m_diagram.Layout(m_frame);
    painter.setFont(NameFont());

    painter.setPen(ToQColor(kNameColour));
    for (const FunctionBlock& block : m_diagram.Blocks()) {
        if (block.bPressed) {
            // Drawn before the gradient, so any gradient fill that reaches the edge pixels covers
            // them.
            DrawSunkenEdge(painter, block.rc, colours.color(QPalette::Shadow),
                           colours.color(QPalette::Midlight));
        }
        for (const GradientFill& fill : BlockGradient(block.rc, block.bHover)) {
            painter.fillRect(ToQRect(fill.rect), ToQColor(fill.colour));
        }
        // A block from 11 to 211 gets its text from 51 on, 160 pixels wide.
        const QRect text(block.rc.left + FunctionDiagram::kTextIndent, block.rc.top,
                         block.rc.Width() - FunctionDiagram::kTextIndent, block.rc.Height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(block.name));
    }
}
