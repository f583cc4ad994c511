#include "rawdata/ui/MatrixGridView.h"

#include "rawdata/ui/GridHeaderView.h"
#include "rawdata/ui/MatrixGridModel.h"
#include "shell/widgets/PaintBands.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace rawdata {

namespace {

constexpr int kRowHeight = 20;

// colour over an opaque background.
QColor Blend(const QColor& colour, const QColor& background) {
    const qreal a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + background.redF() * (1 - a),
                            colour.greenF() * a + background.greenF() * (1 - a),
                            colour.blueF() * a + background.blueF() * (1 - a));
}

}  // namespace

MatrixGridView::MatrixGridView(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new GridHeaderView(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // The paint covers the whole area it is asked for, so nothing fills it first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The grids grow with the window, and their scroll bars with them.
    PaintScrollBarInBands(*this);
}

void MatrixGridView::EndEditing() {
    if (state() != EditingState) {
        return;
    }
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void MatrixGridView::ResetRows(int rows) {
    if (m_model == nullptr) {
        return;
    }
    const QItemSelectionModel* selection = selectionModel();
    const bool nothingToReset = rows == m_model->rowCount() && !currentIndex().isValid() &&
                                (selection == nullptr || !selection->hasSelection()) &&
                                state() != EditingState;
    if (nothingToReset) {
        return;
    }
    m_model->SetRowCount(0);
    m_model->SetRowCount(rows);
}

void MatrixGridView::SetGridModel(MatrixGridModel* model) {
    m_model = model;
    setModel(model);
    connect(model, &MatrixGridModel::ColumnsRebuilt, this, &MatrixGridView::ApplyColumnWidths);
    ApplyColumnWidths();
}

void MatrixGridView::ApplyColumnWidths() {
    if (m_model == nullptr) {
        return;
    }
    const int count = m_model->columnCount();
    int total = 0;
    for (int c = 0; c < count; ++c) {
        total += m_model->ColumnAt(c).width;
    }
    const int room = viewport()->width();
    if (!m_fitWidth || count == 0 || total <= room) {
        for (int c = 0; c < count; ++c) {
            setColumnWidth(c, m_model->ColumnAt(c).width);
        }
        return;
    }
    // Each column keeps what its title needs; the room beyond that goes to the columns in
    // proportion to how much wider the model wants them.
    const QFontMetrics metrics = horizontalHeader()->fontMetrics();
    std::vector<int> least(static_cast<std::size_t>(count));
    int leastTotal = 0;
    int wishTotal = 0;
    for (int c = 0; c < count; ++c) {
        const MatrixGridModel::Column& column = m_model->ColumnAt(c);
        // The header never makes a section narrower than its least section size.
        least[static_cast<std::size_t>(c)] =
            std::max(horizontalHeader()->minimumSectionSize(), metrics.horizontalAdvance(column.title) + 8);
        leastTotal += least[static_cast<std::size_t>(c)];
        wishTotal += std::max(0, column.width - least[static_cast<std::size_t>(c)]);
    }
    const int spare = std::max(0, room - leastTotal);
    int used = 0;
    for (int c = 0; c < count; ++c) {
        const int wish = std::max(0, m_model->ColumnAt(c).width - least[static_cast<std::size_t>(c)]);
        int width = least[static_cast<std::size_t>(c)] + (wishTotal > 0 ? spare * wish / wishTotal : 0);
        // The last column takes what the rounding of the others left over.
        if (c + 1 == count) {
            width = std::max(least[static_cast<std::size_t>(c)], room - used);
        }
        setColumnWidth(c, width);
        used += width;
    }
}

void MatrixGridView::SetColumnsFitWidth(bool on) {
    m_fitWidth = on;
    ApplyColumnWidths();
}

void MatrixGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (m_fitWidth) {
        ApplyColumnWidths();
    }
}

const QImage& MatrixGridView::Rendered(const QString& text, QRgb ink, QRgb background, QSize size) {
    if (font() != m_textFont || m_texts.size() > kMaxKeptCells) {
        m_texts.clear();
        m_textFont = font();
    }
    const CellKey key{text, ink, background, size};
    auto it = m_texts.find(key);
    if (it == m_texts.end()) {
        const qreal ratio = devicePixelRatioF();
        // Opaque: the paint copies it in place of blending it.
        QImage image(size * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        QPainter p(&image);
        p.setFont(m_textFont);
        p.setPen(QColor::fromRgb(ink));
        p.drawText(QRect(QPoint(3, 0), QSize(size.width() - 3, size.height())),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        p.end();
        it = m_texts.insert(key, image);
    }
    return *it;
}

void MatrixGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QRgb base = palette().color(QPalette::Base).rgb();
    if (m_model == nullptr || m_model->rowCount() == 0 || m_model->columnCount() == 0) {
        painter.fillRect(area, QColor::fromRgb(base));
        return;
    }
    int firstRow = rowAt(area.top());
    int lastRow = rowAt(area.bottom());
    firstRow = firstRow < 0 ? 0 : firstRow;
    lastRow = lastRow < 0 ? m_model->rowCount() - 1 : lastRow;
    int firstColumn = columnAt(area.left());
    int lastColumn = columnAt(area.right());
    firstColumn = firstColumn < 0 ? 0 : firstColumn;
    lastColumn = lastColumn < 0 ? m_model->columnCount() - 1 : lastColumn;

    const QColor text = palette().color(QPalette::Text);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    const QItemSelectionModel* selection = selectionModel();
    const bool anySelected = selection != nullptr && selection->hasSelection();
    // Column places, looked up once per repaint.
    std::array<std::pair<int, int>, 128> columns{};
    const int shownColumns = std::min(lastColumn - firstColumn + 1, static_cast<int>(columns.size()));
    lastColumn = firstColumn + shownColumns - 1;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        columns[static_cast<std::size_t>(c - firstColumn)] = {columnViewportPosition(c), columnWidth(c)};
    }
    int gridRight = 0;
    int gridBottom = 0;
    for (int r = firstRow; r <= lastRow; ++r) {
        const int y = rowViewportPosition(r);
        const int h = rowHeight(r);
        gridBottom = y + h;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const auto [x, w] = columns[static_cast<std::size_t>(c - firstColumn)];
            const QRect cell(x, y, w, h);
            gridRight = cell.right() + 1;
            const MatrixGridModel::Cell answer = m_model->CellAt(r, c);
            const bool selected = anySelected && selection->isSelected(m_model->index(r, c));
            QRgb background = base;
            if (answer.colours.background) {
                background = ToQColor(*answer.colours.background).rgb();
            } else if (selected) {
                background = highlight.rgb();
            }
            // Every pixel is filled once: each cell with its own background, the text's with it.
            if (answer.text.isEmpty()) {
                painter.fillRect(cell, QColor::fromRgb(background));
                continue;
            }
            QColor ink = selected && !answer.colours.background ? highlightedText : text;
            if (answer.colours.text) {
                ink = ToQColor(*answer.colours.text);
            }
            // The figures fit their cells; the view paints cell after cell, so no clip is needed.
            painter.drawImage(cell.topLeft(), Rendered(answer.text, ink.rgb(), background, cell.size()));
        }
    }
    // What lies beyond the last column and the last row.
    if (gridRight <= area.right()) {
        painter.fillRect(QRect(gridRight, area.top(), area.right() + 1 - gridRight, area.height()),
                         QColor::fromRgb(base));
    }
    if (gridBottom <= area.bottom()) {
        painter.fillRect(QRect(area.left(), gridBottom, std::min(gridRight, area.right() + 1) - area.left(),
                               area.bottom() + 1 - gridBottom),
                         QColor::fromRgb(base));
    }
    if (showGrid()) {
        // One-pixel lines on the right and bottom of every cell, filled rather than stroked.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor grid = QColor::fromRgba(
            static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        const QColor line = grid.alpha() == 255 ? grid : Blend(grid, QColor::fromRgb(base));
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const auto [left, w] = columns[static_cast<std::size_t>(c - firstColumn)];
            painter.fillRect(QRect(left + w - 1, area.top(), 1, gridBottom - area.top()), line);
        }
        for (int r = firstRow; r <= lastRow; ++r) {
            const int y = rowViewportPosition(r) + rowHeight(r) - 1;
            painter.fillRect(QRect(area.left(), y, gridRight - area.left(), 1), line);
        }
    }
}

}  // namespace rawdata
