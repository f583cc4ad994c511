#pragma once

#include <QPoint>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// One tool of a tool tip: the lines shown over the control of controlId.
struct ToolTipInfo {
    std::uint32_t nControlId = 0;
    std::int32_t nLines = 0;
    QStringList lines;
    std::uint32_t textColour = 0;        // 0xRRGGBB
    std::uint32_t backgroundColour = 0;  // 0xRRGGBB
};

// A tool tip that belongs to a page rather than being a window of its own: the page hands it the
// mouse moves over its controls, and it follows which control (by its "ctrlId") the mouse is over.
// The workbench registers no tool, so nothing is ever shown; the page still forgets the tool of its
// packet list whenever it empties the list.
class CMFCToolTip {
public:
    CMFCToolTip() = default;
    CMFCToolTip(const CMFCToolTip&) = delete;
    CMFCToolTip& operator=(const CMFCToolTip&) = delete;

    void SetParent(QWidget* parent) { m_pParent = parent; }

    // point in the parent's coordinates.
    void OnParentMouseMove(const QPoint& point);
    void HideTip();
    // The tool of that control, made the current tool; null (and no current tool) when it has none.
    ToolTipInfo* FindTool(std::uint32_t controlId);
    // Removes and deletes the tool of that control; nothing when it has none.
    void RemoveTool(std::uint32_t controlId);

private:
    QWidget* m_pParent = nullptr;
    int m_nHeight = 0;  // 0: no tip shown
    int m_nWidth = 0;
    QRect m_rcTip;
    std::vector<std::unique_ptr<ToolTipInfo>> m_tools;
    std::uint32_t m_nCurrentId = 0;
};
