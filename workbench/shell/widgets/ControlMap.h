#pragma once

#include <QWidget>

#include <map>

// The controls of a page or dialog by their template ids. Each control also carries its id as the
// property "ctrlId", so tests and style sheets can find it from the widget.
class ControlMap {
public:
    using Map = std::map<int, QWidget*>;

    // Keeps widget under id (a second widget under an id replaces the first) and returns it.
    template <typename Widget>
    Widget* Add(int id, Widget* widget) {
        widget->setProperty("ctrlId", id);
        m_controls[id] = widget;
        return widget;
    }

    // The control of that id; null when there is none.
    QWidget* Get(int id) const {
        const auto it = m_controls.find(id);
        return it == m_controls.end() ? nullptr : it->second;
    }
    // The control of that id as a Widget; null when there is none or it is another kind.
    template <typename Widget>
    Widget* Get(int id) const {
        return qobject_cast<Widget*>(Get(id));
    }

    // Id and control, in id order.
    Map::const_iterator begin() const { return m_controls.begin(); }
    Map::const_iterator end() const { return m_controls.end(); }

private:
    Map m_controls;
};
