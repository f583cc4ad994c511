#include "shell/widgets/LiveTableView.h"

#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/LiveListDelegate.h"
#include "shell/widgets/LiveScrollBar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

LiveTableView::LiveTableView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new LiveListDelegate(this));
    LiveScrollBar::Install(*this);
}

void LiveTableView::setModel(QAbstractItemModel* model) {
    if (model == this->model()) {
        return;
    }
    for (const QMetaObject::Connection& connection : m_modelConnections) {
        disconnect(connection);
    }
    m_modelConnections.clear();
    QTableView::setModel(model);
    LayOutWhole();
    if (model == nullptr) {
        return;
    }
    // Connected after the table's own handlers, so the rows are in place when they are seen here.
    m_modelConnections = {
        connect(model, &QAbstractItemModel::rowsInserted, this, &LiveTableView::OnRowsInserted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::rowsMoved, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::columnsInserted, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::columnsRemoved, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::columnsMoved, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::modelReset, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::layoutChanged, this, &LiveTableView::LayOutWhole),
        connect(model, &QAbstractItemModel::headerDataChanged, this, &LiveTableView::LayOutWhole),
    };
}

void LiveTableView::setRootIndex(const QModelIndex& index) {
    QTableView::setRootIndex(index);
    LayOutWhole();
}

std::optional<int> LiveTableView::AdvanceBound(const QString& text) {
    if (!m_bHaveAdvances || m_advanceFont != font()) {
        m_advanceFont = font();
        const QFontMetricsF metrics(m_advanceFont);
        for (std::size_t c = 0; c < m_advances.size(); ++c) {
            m_advances[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
        }
        m_bHaveAdvances = true;
    }
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u >= m_advances.size()) {
            return std::nullopt;
        }
        sum += m_advances[u];
    }
    // Kerning only ever moves a Latin text's glyphs a little: a few per cent and two pixels cover it.
    return qCeil(sum * 1.02) + 2;
}

bool LiveTableView::WidenColumnsForRows(int first, int last) {
    const QAbstractItemModel* rows = model();
    if (rows == nullptr) {
        return false;
    }
    const int margins = controls::CellTextChrome(*this);
    bool widened = false;
    for (int c = 0; c < rows->columnCount(rootIndex()); ++c) {
        if (isColumnHidden(c)) {
            continue;
        }
        int width = columnWidth(c);
        for (int r = first; r <= last; ++r) {
            const QModelIndex index = rows->index(r, c, rootIndex());
            const bool ownFont = index.data(Qt::FontRole).isValid();
            const std::optional<int> bound =
                ownFont ? std::nullopt : AdvanceBound(index.data(Qt::DisplayRole).toString());
            if (bound && *bound + margins <= width) {
                continue;
            }
            // Near or over the width: the style's own measure, and room for the next row like it.
            int need = controls::CellTextWidth(*this, index);
            if (bound) {
                need = std::max(need, *bound + margins);
            }
            if (need > width) {
                setColumnWidth(c, need);
                width = need;
                widened = true;
            }
        }
    }
    return widened;
}

void LiveTableView::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    // Wider columns for the new rows move what lies right of them: the whole table is drawn again.
    if (parent == rootIndex() && WidenColumnsForRows(first, last)) {
        LayOutWhole();
    }
    if (parent != rootIndex() || first != 0 || !isVisible() || m_bWhole) {
        LayOutWhole();
        return;
    }
    int height = 0;
    for (int row = first; row <= last; ++row) {
        height += rowHeight(row);
    }
    // The rows drawn keep their place in the model's order, one report further down: what is
    // drawn moves with them, and only the strip left free at the top is drawn.
    viewport()->scroll(0, height);
    m_bRowsOnTop = true;
    // A style may draw the current cell, the selection or the cell under the pointer with
    // gradients laid from where they are on the screen; those are drawn afresh at their new place.
    if (viewport()->underMouse()) {
        viewport()->update();
    } else {
        QRegion fresh = visualRegionForSelection(selectionModel()->selection());
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            fresh += visualRect(current);
        }
        viewport()->update(fresh);
    }
    // The scroll bars take the new row count now rather than at a timer of their own, so the
    // rows and the bars are drawn in one pass.
    executeDelayedItemsLayout();
}

void LiveTableView::doItemsLayout() {
    const bool onlyRowsOnTop = m_bRowsOnTop && !m_bWhole;
    m_bRowsOnTop = false;
    m_bWhole = false;
    if (onlyRowsOnTop) {
        // The table's layout without its repaint of everything: the scroll bars take the new
        // row count.
        updateGeometries();
        return;
    }
    QTableView::doItemsLayout();
}

bool LiveTableView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::Show:
        case QEvent::Hide:
            LayOutWhole();
            break;
        default:
            break;
    }
    return QTableView::event(event);
}
