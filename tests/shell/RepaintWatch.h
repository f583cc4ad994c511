#pragma once

// Watches a live page's 20 ms repaint: the ticks of its timer (the QTimer child named
// "repaintTimer") and the paints of its drawing area: of the child that draws it (named
// "liveArea"), or of the page where it has none.

#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace shelltest {

class RepaintWatch : public QObject {
public:
    RepaintWatch(QWidget& page, std::function<QRect()> drawRect)
        : page_(page), drawRect_(std::move(drawRect)) {
        auto* area = page.findChild<QWidget*>(QStringLiteral("liveArea"));
        (area != nullptr ? static_cast<QWidget*>(area) : &page)->installEventFilter(this);
        if (auto* timer = page.findChild<QTimer*>(QStringLiteral("repaintTimer"))) {
            connect(timer, &QTimer::timeout, this, [this] { ++ticks_; });
        }
    }

    int Ticks() const { return ticks_; }
    int Paints() const { return paints_; }
    void Reset() {
        ticks_ = 0;
        paints_ = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        QRect painted = static_cast<QPaintEvent*>(event)->rect();
        if (watched != &page_) {
            painted.translate(static_cast<QWidget*>(watched)->mapTo(&page_, QPoint()));
        }
        if (painted.intersects(drawRect_())) {
            ++paints_;
        }
        return false;
    }

private:
    QWidget& page_;
    std::function<QRect()> drawRect_;
    int ticks_ = 0;
    int paints_ = 0;
};

}  // namespace shelltest
