#pragma once

#include "fwbuild/PixelGeometry.h"

#include <QWidget>

class FunctionDiagram;

// Draws the function diagram over its frame on the parameter page, above the "Set Function:" group
// (whose style may shade what lies inside it): the frame filled light blue with a sunken edge,
// then each block (a sunken edge while pressed, its gradient, its name in Arial 14 pixels, weight
// 600, purple, 40 pixels in from the left, centred in height). The blocks are laid out anew for
// every paint. Where the font in use makes a name too wide for its block, every name is drawn a
// pixel size smaller until all fit.
//
// It takes no pointer events: they go to the page beneath, which passes them to the diagram in
// the page's coordinates; the page's own invalidations repaint it.
class FunctionDiagramView : public QWidget {
public:
    // frame: the diagram's frame in the parent's coordinates; the view covers it.
    FunctionDiagramView(FunctionDiagram& diagram, const PixelRect& frame, QWidget* parent);

    // The font the names are drawn in, for the blocks as last laid out.
    QFont NameFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FunctionDiagram& m_diagram;
    PixelRect m_frame;
};
