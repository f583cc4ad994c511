#pragma once

#include <QWidget>

#include <functional>

class QPainter;

// The drawing area of a live page (the points, the traces, the picture), which is drawn again at
// every tick. It is a child of its own that covers the area and paints all of it, so such a
// repaint draws neither the window's backdrop nor the rest of the page beneath it, and stays
// one rectangle however the page's other parts change meanwhile. It sits below the page's other
// children and takes no mouse events: the page gets them as if the area were part of it.
class LiveArea : public QWidget {
    Q_OBJECT
public:
    // paint draws the whole area, its top-left corner at the painter's origin.
    LiveArea(QWidget& page, std::function<void(QPainter&)> paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QPainter&)> m_paint;
};
