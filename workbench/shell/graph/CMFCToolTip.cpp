/*
 * Turns mouse moves over the parent widget into a current control id and takes down a shown tip
 * when that id changes. A move finds the child under the mouse, climbs to its id and hands that to
 * the tool lookup, which alone sets the current id. A nonzero width means a tip is up.
 */
#include "shell/graph/CMFCToolTip.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// childAt may give an inner widget without an id, so the nearest ancestor holding one counts; 0
// means none.
std::uint32_t ControlIdOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant id = widget->property("ctrlId");
        if (id.isValid()) {
            return id.toUInt();
        }
    }
    return 0;
}

}  // namespace

void CMFCToolTip::OnParentMouseMove(const QPoint& point) {
    if (m_pParent == nullptr) {
        return;
    }
    const QWidget* child = m_pParent->childAt(point);
    if (child == nullptr) {
        return;
    }
    const std::uint32_t id = ControlIdOf(child);
    if (id == m_nCurrentId) {
        return;
    }
    if (m_nWidth != 0) {
        HideTip();
    }
    // No tool is ever registered, so there is no tip to show for the control found.
    FindTool(id);
}

void CMFCToolTip::HideTip() {
    if (m_nWidth != 0 && m_pParent != nullptr) {
        m_pParent->repaint(m_rcTip);
    }
    m_nHeight = 0;
    m_nWidth = 0;
}

ToolTipInfo* CMFCToolTip::FindTool(std::uint32_t controlId) {
    const auto it = std::find_if(m_tools.begin(), m_tools.end(),
                                 [controlId](const auto& tool) { return tool->nControlId == controlId; });
    // An id without a tool leaves 0 here, so the next move over that control searches again.
    m_nCurrentId = it == m_tools.end() ? 0 : controlId;
    return it == m_tools.end() ? nullptr : it->get();
}

void CMFCToolTip::RemoveTool(std::uint32_t controlId) {
    const auto it = std::find_if(m_tools.begin(), m_tools.end(),
                                 [controlId](const auto& tool) { return tool->nControlId == controlId; });
    if (it == m_tools.end()) {
        return;
    }
    if (controlId == m_nCurrentId && m_nWidth != 0) {
        HideTip();
    }
    m_tools.erase(it);
}
