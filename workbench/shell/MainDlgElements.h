#pragma once

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <memory>

class QSvgRenderer;

// The elements of the main window's chrome. Each carries the style class of its look in the
// dynamic property "class", which the style sheet matches.

// Sets the style class of widget and restyles it and everything inside it.
void SetStyleClass(QWidget* widget, const QString& styleClass);
QString StyleClass(const QWidget* widget);

// A picture that fills its widget, scaled from its file to the widget's size. The file is read
// once. An SVG picture is drawn from its shapes at every paint, only where the widget is painted
// (it stays sharp at any size, and a resize costs only the part that shows); any other picture is
// scaled once per size, when it is first painted at that size. A missing file leaves the widget
// empty.
//
// An opaque picture (Qt::WA_OpaquePaintEvent set by its owner) covers its whole widget, so what
// lies below is never painted; where it has no picture it shows the window colour.
class ScaledPicture : public QWidget {
    Q_OBJECT
public:
    explicit ScaledPicture(QWidget* parent = nullptr);
    ~ScaledPicture() override;
    void SetSource(const QString& path);
    const QString& Source() const { return m_source; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_source;
    std::unique_ptr<QSvgRenderer> m_svg;  // an SVG picture
    QByteArray m_bytes;                   // any other picture's file, when it could be read
    QImage m_scaled;                      // that picture at the widget's size, once painted
};

// A part of the chrome whose style sheet fills it wholly (the page area's backdrop, the status
// bar): it says so, so a repaint inside it never paints what lies below.
class StyledBackdrop : public QWidget {
    Q_OBJECT
public:
    StyledBackdrop(const QString& id, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A toolbar button: a cell "toolbar_<id>" with the tooltip as its title, the style class
// "td_normal" or "td_gray" and the property "bar" (1 enabled, 0 disabled); inside it a 68 x 64
// block of the picture over the caption. The block and both parts carry the property "parent"
// naming the cell, so a click on any of them names the button; the cell's margin names nothing.
class ToolbarCell : public QWidget {
    Q_OBJECT
public:
    ToolbarCell(int id, const QString& picturePath, const QString& caption, const QString& tooltip,
                QWidget* parent = nullptr);
    int Id() const { return m_id; }
    QLabel* Picture() const { return m_picture; }
    QLabel* Caption() const { return m_caption; }
    void SetEnabledState(bool enabled);

private:
    int m_id;
    QLabel* m_picture;
    QLabel* m_caption;
    QIcon m_icon;
};

// A tab of the tab strip, "tabelem_<index>", with an empty caption. It reports the pointer
// entering and leaving and a left click; what they do depends on its class at that moment.
class TabElement : public QLabel {
    Q_OBJECT
public:
    explicit TabElement(int index, QWidget* parent = nullptr);
    int Index() const { return m_index; }

signals:
    void mouseOver(TabElement* tab);
    void mouseOut(TabElement* tab);
    void clicked(TabElement* tab);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_index;
};

// A text that acts on a left click ("Setting", "Help", "About").
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& id, const QString& text, const QString& styleClass, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
