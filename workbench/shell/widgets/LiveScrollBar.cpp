#include "shell/widgets/LiveScrollBar.h"

#include <QAbstractItemView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace {

constexpr std::array<QStyle::SubControl, 8> kParts = {
    QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubPage,
    QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarFirst,   QStyle::SC_ScrollBarLast,
    QStyle::SC_ScrollBarSlider,  QStyle::SC_ScrollBarGroove,
};

bool CoversEveryPixel(const QImage& picture) {
    if (!picture.hasAlphaChannel()) {
        return true;
    }
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

LiveScrollBar::LiveScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void LiveScrollBar::Install(QAbstractScrollArea& list) {
    list.setHorizontalScrollBar(new LiveScrollBar(Qt::Horizontal));
    list.setVerticalScrollBar(new LiveScrollBar(Qt::Vertical));
    // An item view follows its bars through connections it made to the first ones.
    if (auto* view = qobject_cast<QAbstractItemView*>(&list)) {
        QObject::connect(view->horizontalScrollBar(), SIGNAL(actionTriggered(int)), view,
                         SLOT(horizontalScrollbarAction(int)));
        QObject::connect(view->horizontalScrollBar(), SIGNAL(valueChanged(int)), view,
                         SLOT(horizontalScrollbarValueChanged(int)));
        QObject::connect(view->verticalScrollBar(), SIGNAL(actionTriggered(int)), view,
                         SLOT(verticalScrollbarAction(int)));
        QObject::connect(view->verticalScrollBar(), SIGNAL(valueChanged(int)), view,
                         SLOT(verticalScrollbarValueChanged(int)));
    }
}

LiveScrollBar::Look LiveScrollBar::CurrentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.rect = option.rect;
    look.state = option.state;
    look.direction = option.direction;
    look.palette = option.palette.cacheKey();
    look.pixelRatio = devicePixelRatioF();
    look.style = style();
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        look.parts[i] = style()->subControlRect(QStyle::CC_ScrollBar, &option, kParts[i], this);
    }
    look.empty = option.minimum == option.maximum;
    look.atMinimum = option.sliderValue == option.minimum;
    look.atMaximum = option.sliderValue == option.maximum;
    return look;
}

bool LiveScrollBar::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::MouseButtonPress:
            // Drawn by the style directly from here on, as a bar that may leave some of its
            // pixels to what is beneath.
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            break;
        default:
            break;
    }
    return QScrollBar::event(event);
}

void LiveScrollBar::paintEvent(QPaintEvent* event) {
    // Hovered or held, a part is drawn lit or sunk: the style is asked as for any bar.
    if (underMouse() || m_bPressed || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        m_pictured.reset();
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        QScrollBar::paintEvent(event);
        return;
    }
    const Look look = CurrentLook();
    if (m_pictured != look) {
        m_picture = QPixmap(size() * look.pixelRatio);
        m_picture.setDevicePixelRatio(look.pixelRatio);
        m_picture.fill(Qt::transparent);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        {
            QPainter painter(&m_picture);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        }
        m_pictured = look;
        // A bar that covers every one of its pixels hides what is beneath it: its repaints (the
        // list's layout restacks it at every tick) then leave the list, the page and the window's
        // backdrop beneath it alone.
        setAttribute(Qt::WA_OpaquePaintEvent, CoversEveryPixel(m_picture.toImage()));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void LiveScrollBar::mousePressEvent(QMouseEvent* event) {
    m_bPressed = true;
    QScrollBar::mousePressEvent(event);
}

void LiveScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    m_bPressed = event->buttons() != Qt::NoButton;
    update();
}
