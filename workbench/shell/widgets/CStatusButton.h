#pragma once

#include <QPushButton>
#include <QRect>

#include <cstdint>

class QPainter;

// Where a status lamp button draws: the lamp is the square at the left of the client area, as wide
// as the area is high; the caption starts two pixels right of it.
struct StatusLampLayout {
    QRect lamp;
    QRect caption;
};
StatusLampLayout LayOutStatusLamp(const QRect& client);

// Draws the lamp (green when good, red otherwise) and the caption, in the painter's pen, into client. A lamp
// is a stack of concentric outlines: a darker rim around a bright core.
void DrawStatusLamp(QPainter& painter, const QRect& client, bool good, const QString& caption);

// A push button drawn as a round status lamp followed by its caption. The owner sets m_nState
// (1 green, 0 red) and repaints; SetState does both.
class CStatusButton : public QPushButton {
    Q_OBJECT
public:
    explicit CStatusButton(QWidget* parent = nullptr);
    explicit CStatusButton(const QString& caption, QWidget* parent = nullptr);

    void SetState(std::uint8_t state);

    std::uint8_t m_nState = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};
