#pragma once

#include <QPixmap>
#include <QRect>
#include <QScrollBar>
#include <QStyle>

#include <array>
#include <optional>

class QAbstractScrollArea;

// A scroll bar for the live pages' report lists. A row comes with every tick, and every time the
// list lays its rows out again its scroll area stacks both bars anew, which repaints them; yet
// once the list is a few screens long the handle keeps its size and its place at the top, so the
// bar looks as it did. Its picture is kept: a repaint that would draw the same bar (the same
// parts at the same places, in the same state, palette and direction) copies the picture instead
// of having the style draw its gradients again, which the raster engine spreads over its thread
// pool. While the pointer is over the bar or a button holds it, it is drawn as any scroll bar.
class LiveScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit LiveScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Gives the list both live scroll bars; the list moves the old bars' range, steps and value
    // onto them.
    static void Install(QAbstractScrollArea& list);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Look {
        QRect rect;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        qreal pixelRatio = 1;
        const QStyle* style = nullptr;
        std::array<QRect, 8> parts;
        bool empty = false;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;

    QPixmap m_picture;
    std::optional<Look> m_pictured;  // the bar m_picture shows
    bool m_bPressed = false;
};
