#pragma once

#include <QTabBar>

// A tab strip that tells when the operator clicked it: TabClicked comes after the strip's own
// handling of a left-button press (and of its release: styles move the selection on either), so
// the selection has already moved. Keyboard moves and the wheel move the selection without it, so
// a control that switches pages on TabClicked only switches them on a click.
class ClickTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

signals:
    void TabClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
