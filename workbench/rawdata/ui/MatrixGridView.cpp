#include "rawdata/ui/MatrixGridView.h"

#include "rawdata/ui/GridHeaderView.h"
#include "rawdata/ui/MatrixGridModel.h"
#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/PaintBands.h"

#include <QEvent>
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
    // The titles' font and style are the header's own.
    horizontalHeader()->installEventFilter(this);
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
    connect(model, &MatrixGridModel::ColumnsRebuilt, this, &MatrixGridView::MeasureColumns);
    MeasureColumns();
}

void MatrixGridView::MeasureColumns() {
    if (m_model == nullptr) {
        return;
    }
    const auto count = static_cast<std::size_t>(m_model->columnCount());
    m_least.assign(count, 0);
    m_shownNeed.assign(count, 0);
    // Most columns share their widest texts: each is measured once for the font and style.
    if (font() != m_measuredFont || style() != m_measuredStyle) {
        m_textWidths.clear();
        m_measuredFont = font();
        m_measuredStyle = style();
    }
    const QHeaderView& header = *horizontalHeader();
    for (std::size_t c = 0; c < count; ++c) {
        const int column = static_cast<int>(c);
        // The header never makes a section narrower than its least section size.
        int least = std::max(header.minimumSectionSize(), controls::SectionTitleWidth(header, column));
        for (const QString& text : m_model->WidestTexts(column)) {
            auto known = m_textWidths.constFind(text);
            if (known == m_textWidths.cend()) {
                known = m_textWidths.insert(text, controls::CellTextWidth(*this, text));
            }
            least = std::max(least, *known);
        }
        m_least[c] = least;
    }
    ApplyColumnWidths();
}

int MatrixGridView::LeastColumnWidth(int column) const {
    const auto c = static_cast<std::size_t>(column);
    if (column < 0 || c >= m_least.size()) {
        return 0;
    }
    return std::max(m_least[c], m_shownNeed[c]);
}

void MatrixGridView::ApplyColumnWidths() {
    if (m_model == nullptr) {
        return;
    }
    const int count = m_model->columnCount();
    if (static_cast<std::size_t>(count) != m_least.size()) {
        MeasureColumns();
        return;
    }
    std::vector<int> least(m_least.size());
    std::vector<int> wanted(m_least.size());
    int leastTotal = 0;
    int wantedTotal = 0;
    for (int c = 0; c < count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        least[i] = LeastColumnWidth(c);
        wanted[i] = std::max(m_model->ColumnAt(c).width, least[i]);
        leastTotal += least[i];
        wantedTotal += wanted[i];
    }
    const int room = viewport()->width();
    // Fitted only where every column can show its widest text in the room; otherwise the grid
    // scrolls.
    if (!m_fitWidth || wantedTotal <= room || leastTotal > room) {
        for (int c = 0; c < count; ++c) {
            setColumnWidth(c, wanted[static_cast<std::size_t>(c)]);
        }
        return;
    }
    // Each column keeps what its texts need; the room beyond that goes to the columns in
    // proportion to how much wider they would be (wantedTotal > room >= leastTotal, so some are).
    const int spare = room - leastTotal;
    const int wishTotal = wantedTotal - leastTotal;
    int used = 0;
    for (int c = 0; c < count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        int width = least[i] + spare * (wanted[i] - least[i]) / wishTotal;
        // The last column takes what the rounding of the others left over.
        if (c + 1 == count) {
            width = std::max(least[i], room - used);
        }
        setColumnWidth(c, width);
        used += width;
    }
}

void MatrixGridView::NoteCutText(int column, int need) {
    const auto c = static_cast<std::size_t>(column);
    if (column < 0 || c >= m_shownNeed.size() || need <= m_shownNeed[c]) {
        return;
    }
    m_shownNeed[c] = need;
    // Not inside the paint: the new width repaints the grid.
    if (!m_widenPending) {
        m_widenPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_widenPending = false;
                ApplyColumnWidths();
            },
            Qt::QueuedConnection);
    }
}

void MatrixGridView::SetColumnsFitWidth(bool on) {
    m_fitWidth = on;
    ApplyColumnWidths();
}

bool MatrixGridView::event(QEvent* event) {
    const bool handled = QTableView::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_textWidths.clear();
        MeasureColumns();
    }
    return handled;
}

bool MatrixGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader() &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        MeasureColumns();
    }
    return QTableView::eventFilter(watched, event);
}

void MatrixGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (m_fitWidth) {
        ApplyColumnWidths();
    }
}

const MatrixGridView::Drawn& MatrixGridView::Rendered(const QString& text, QRgb ink, QRgb background,
                                                      QSize size) {
    if (font() != m_textFont || m_texts.size() > kMaxKeptCells) {
        m_texts.clear();
        m_textFont = font();
    }
    const CellKey key{text, ink, background, size};
    auto it = m_texts.find(key);
    if (it == m_texts.end()) {
        const int margin = controls::CellTextMargin(*this);
        const qreal ratio = devicePixelRatioF();
        // Opaque: the paint copies it in place of blending it.
        Drawn drawn{QImage(size * ratio, QImage::Format_RGB32), 0};
        drawn.image.setDevicePixelRatio(ratio);
        drawn.image.fill(background);
        QPainter p(&drawn.image);
        p.setFont(m_textFont);
        p.setPen(QColor::fromRgb(ink));
        p.drawText(QRect(QPoint(margin, 0), QSize(size.width() - margin, size.height())),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        p.end();
        // The text with its margins and the grid line; where the quick measure finds it close to
        // the cell's width, as the style's item views measure it.
        const int quick = QFontMetrics(m_textFont).horizontalAdvance(text) + controls::CellTextChrome(*this);
        if (quick + 1 > size.width()) {
            const int need = std::max(quick, controls::CellTextWidth(*this, text));
            drawn.need = need > size.width() ? need : 0;
        }
        it = m_texts.insert(key, drawn);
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
            // The view paints cell after cell, so no clip is needed; a text that does not fit its
            // cell widens its column.
            const Drawn& drawn = Rendered(answer.text, ink.rgb(), background, cell.size());
            painter.drawImage(cell.topLeft(), drawn.image);
            if (drawn.need > 0) {
                NoteCutText(c, drawn.need);
            }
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
