#pragma once

#include <QPoint>
#include <QProxyStyle>
#include <QRect>

#include <functional>

class QAbstractScrollArea;
class QImage;
class QPainter;
class QRegion;

// Qt's raster engine hands any step that blends 96 spans or more (rows of a fill, pixels of a
// stroked line) to its pool of threads and waits for them. For a tall, narrow element such as a
// vertical scroll bar, whose every fill and edge spans its height, the hand-over and the wait cost
// the GUI thread more than the drawing itself, and a window resize repaints every such element.
// Drawn band after band, each at most kPaintBandRows device rows high, no step of it comes near that
// size (a fill, or two upright edges of a narrow frame, stay under it), and every pixel comes out
// as one paint of the whole makes it. (A wide element gains nothing: its level edges are stroked
// pixel by pixel, one span each.)
inline constexpr int kPaintBandRows = 32;

// Draws what paint draws on area, as painting it on painter at once would, band after band, for
// drawing that is not antialiased (fills, one-pixel lines, text, pictures: an antialiased shape that
// crosses a band's edge can round a pixel differently), and nothing of it beyond area. Each
// band is drawn into a picture of its own, so drawing code that sets its own clip cannot reach past
// it; the pictures are then copied onto painter band after band. A pixel that came out translucent
// is drawn on painter in place instead (copied, it would be blended twice and round differently).
// Where the painter is scaled, rotated, at a fractional pixel ratio, translucent or in another
// composition mode than drawing over, paint draws on it directly.
void PaintInBands(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& paint);

// Draws what paint draws once for each rectangle of region, clipped to it; with bandRows, once for
// each band of at most that many rows of each rectangle. Under a clip of one rectangle Qt's raster
// engine sets one-pixel lines straight into the pixels; under a clip region (a widget partly covered
// by opaque children paints under one) it passes each pixel of a line through its span path, which
// hands any run of 96 spans or more (pixels of a line, rows of a fill) to its pool of threads and
// waits for them. In bands no fill comes near that either. Every pixel comes out as one paint under
// region makes it, for drawing that does not set a clip of its own (it would reach past its
// rectangle and draw some pixels twice). A region of more than kMaxClipRects rectangles, or a
// painter that is not whole-pixel, is painted at once.
inline constexpr int kMaxClipRects = 8;
void PaintInClipRects(QPainter& painter, const QRegion& region, const std::function<void(QPainter&)>& paint,
                      int bandRows = 0);

// Draws image with its top left at at, band after band of rows.
void DrawImageInBands(QPainter& painter, const QPoint& at, const QImage& image);

// The painter's device pixels per logical pixel when it draws whole pixels one to one (no transform
// beyond a shift by whole pixels, a whole-number pixel ratio); 0 otherwise. Only then does a copy
// of a picture land on the very pixels that drawing in place would.
int WholePixelScale(const QPainter& painter);

// Whether image, drawn on transparent, copied onto a painter with one device pixel per pixel,
// makes what drawing the same in place would: when every pixel is opaque (replaces what lies below
// as drawing it does) or untouched (leaves it). A translucent pixel would be blended a second time,
// and round differently.
bool CopiesAsDrawn(const QImage& image);

// The application's style, unchanged, except that it paints upright scroll bars band after band
// and level ones clipped to each rectangle they are painted in.
// PaintScrollBarInBands gives it to a scroll bar only where the application's style is Fusion,
// which draws them from fills, one-pixel lines and pictures; another style may draw antialiased
// shapes, and keeps painting its bars at once.
class BandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit BandedScrollBarStyle(const QString& key);
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Gives the scroll bars of area, which grow with the window, the banded style: the upright one is
// painted in bands, the level one clipped to each rectangle it is painted in.
void PaintScrollBarInBands(QAbstractScrollArea& area);
