#pragma once

// Watches a live page's 20 ms repaint: the ticks of its timer (the QTimer child named
// "repaintTimer") and the paints of its drawing area.

#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace shelltest {

class RepaintWatch : public QObject {
public:
    RepaintWatch(QWidget& page, std::function<QRect()> drawRect) : drawRect_(std::move(drawRect)) {
        page.installEventFilter(this);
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
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->rect().intersects(drawRect_())) {
            ++paints_;
        }
        return false;
    }

private:
    std::function<QRect()> drawRect_;
    int ticks_ = 0;
    int paints_ = 0;
};

}  // namespace shelltest
