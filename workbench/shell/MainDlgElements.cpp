/*
 * Draws the pictures, backdrops, toolbar cells, tabs and links of the main window and restyles
 * them when their state changes. Looks are chosen by the dynamic property "class"; Qt does not
 * re-evaluate such rules when a property changes, so SetStyleClass stores the class and polishes
 * the widget tree again. Tabs and links turn mouse events into signals and leave the reaction to
 * whoever is connected. ScaledPicture holds either a vector renderer or a file's raw bytes, chosen
 * in SetSource and drawn by paintEvent.
 */
#include "shell/MainDlgElements.h"

#include "shell/FileUtils.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QIcon>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QVBoxLayout>

void SetStyleClass(QWidget* widget, const QString& styleClass) {
    widget->setProperty("class", styleClass);
    // Rules that match on a parent's class reach the children only when they are restyled too. A
    // widget never polished yet is polished now, once, with its class: its first show then finds
    // it polished instead of polishing it again.
    QList<QWidget*> restyle = widget->findChildren<QWidget*>();
    // findChildren goes down the whole tree but leaves out the widget itself.
    restyle.prepend(widget);
    // The states are all noted before the first polish, because ensurePolished also polishes
    // children. Tested inside the second loop, a child polished a moment ago would look like an
    // old one and be polished twice.
    QList<bool> wasPolished;
    wasPolished.reserve(restyle.size());
    for (const QWidget* w : restyle) {
        wasPolished.push_back(w->testAttribute(Qt::WA_WState_Polished));
    }
    for (qsizetype i = 0; i < restyle.size(); ++i) {
        QWidget* w = restyle[i];
        if (wasPolished[i]) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        } else {
            w->ensurePolished();
        }
        w->update();
    }
}

QString StyleClass(const QWidget* widget) {
    return widget->property("class").toString();
}

ScaledPicture::ScaledPicture(QWidget* parent) : QWidget(parent) {
    setMinimumSize(1, 1);
}

ScaledPicture::~ScaledPicture() = default;

// What belonged to the former source is dropped before the read, so a failed read leaves an empty
// widget and not the old picture. Setting the same path again reads the file again.
void ScaledPicture::SetSource(const QString& path) {
    m_source = path;
    m_svg.reset();
    m_bytes.clear();
    m_scaled = QImage();
    if (std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxPictureFileBytes)) {
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        // The format is judged from the bytes, not from the file's name, so a misnamed picture
        // still takes the right branch.
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (format == "svg" || format == "svgz") {
            auto svg = std::make_unique<QSvgRenderer>(*bytes);
            // The shapes are stretched to the full widget in both directions, as DecodeImage does
            // with other pictures.
            svg->setAspectRatioMode(Qt::IgnoreAspectRatio);
            // An SVG that does not parse leaves both m_svg and m_bytes empty, and paintEvent then
            // treats it like a missing file.
            if (svg->isValid()) {
                m_svg = std::move(svg);
            }
        } else {
            m_bytes = std::move(*bytes);
        }
    }
    update();
}

void ScaledPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_svg) {
        // Painted only where the widget is painted: the painter clips to that.
        m_svg->render(&painter, QRectF(rect()));
        return;
    }
    // The size of m_scaled tells whether it is still current. After a resize from 200 x 100 to 300
    // x 100 the next paint decodes once more, and later paints reuse the result. Each size is
    // decoded from the file's bytes, so repeated resizing does not blur the picture.
    if (!m_bytes.isEmpty() && m_scaled.size() != size()) {
        m_scaled = DecodeImage(m_bytes, size());
    }
    if (!m_scaled.isNull()) {
        painter.drawImage(0, 0, m_scaled);
    } else if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        // Qt fills no background for an opaque widget, so old pixels would stay here. The event's
        // rectangle is all that needs filling.
        painter.fillRect(event->rect(), palette().window());
    }
}

StyledBackdrop::StyledBackdrop(const QString& id, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// With WA_OpaquePaintEvent set, Qt paints no background beforehand. Drawing PE_Widget is what
// brings the style sheet's fill and border onto the widget.
void StyledBackdrop::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// The constructor sets neither the picture nor the style class; the cell gets both from
// SetEnabledState, which has to be called before the cell looks complete. A picture that cannot be
// read leaves a null pixmap, and the cell then shows its caption alone.
ToolbarCell::ToolbarCell(int id, const QString& picturePath, const QString& caption, const QString& tooltip,
                         QWidget* parent)
    : QWidget(parent), m_id(id), m_icon(QPixmap::fromImage(ReadImageFile(picturePath, QSize(72, 72)))) {
    const QString cellId = QStringLiteral("toolbar_%1").arg(id);
    setObjectName(cellId);
    setToolTip(tooltip);
    setAttribute(Qt::WA_StyledBackground);
    // Makes Qt repaint the cell when the pointer enters or leaves, which the :hover rule relies
    // on.
    setAttribute(Qt::WA_Hover);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 3, 4, 3);
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("buttonBlock"));
    block->setMinimumSize(68, 64);
    block->setProperty("parent", cellId);
    outer->addWidget(block);

    auto* inner = new QVBoxLayout(block);
    inner->setContentsMargins(0, 2, 0, 2);
    inner->setSpacing(2);
    m_picture = new QLabel(block);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setProperty("parent", cellId);
    m_caption = new QLabel(caption, block);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setProperty("parent", cellId);
    // The stretch of 1 gives spare height to the picture; the caption keeps the height it needs.
    inner->addWidget(m_picture, 1);
    inner->addWidget(m_caption);
}

void ToolbarCell::SetEnabledState(bool enabled) {
    // Set ahead of SetStyleClass, so the restyle there already sees the new value.
    setProperty("bar", enabled ? 1 : 0);
    // The disabled look: the picture greyed, the caption in the "td_gray" style.
    m_picture->setPixmap(m_icon.pixmap(QSize(36, 36), enabled ? QIcon::Normal : QIcon::Disabled));
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // This must precede the measuring below: the style sheet gives the caption 15px when enabled
    // and 8px when disabled, so the same text needs a different width in each state.
    SetStyleClass(this, enabled ? QStringLiteral("td_normal") : QStringLiteral("td_gray"));
    // The caption's font comes with its style: the cell is at least as wide as the caption needs.
    m_caption->setMinimumWidth(m_caption->fontMetrics().horizontalAdvance(m_caption->text()) + 4);
}

TabElement::TabElement(int index, QWidget* parent) : QLabel(QString(), parent), m_index(index) {
    setObjectName(QStringLiteral("tabelem_%1").arg(index));
    setMinimumSize(56, 18);
    SetStyleClass(this, QStringLiteral("tab_normal"));
}

void TabElement::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit mouseOver(this);
}

void TabElement::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit mouseOut(this);
}

void TabElement::mouseReleaseEvent(QMouseEvent* event) {
    // The widget that took the press also receives the release, even with the pointer outside it
    // by then. The rectangle test drops that case, so dragging off the tab cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked(this);
    }
    QLabel::mouseReleaseEvent(event);
}

LinkLabel::LinkLabel(const QString& id, const QString& text, const QString& styleClass, QWidget* parent)
    : QLabel(text, parent) {
    setObjectName(id);
    setCursor(Qt::PointingHandCursor);
    SetStyleClass(this, styleClass);
}

// Follows the same rule as TabElement: a left release counts only inside the label.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}
