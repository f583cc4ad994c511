/*
 * One left click emits TabClicked twice, on press and on release, so a slot must cope with a
 * repeat for an unchanged tab.
 */
#include "shell/widgets/ClickTabBar.h"

#include <QMouseEvent>

void ClickTabBar::mousePressEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    QTabBar::mousePressEvent(event);
    if (left) {
        emit TabClicked();
    }
}

void ClickTabBar::mouseReleaseEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    QTabBar::mouseReleaseEvent(event);
    if (left) {
        emit TabClicked();
    }
}
