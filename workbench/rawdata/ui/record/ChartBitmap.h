#pragma once

#include <QByteArray>
#include <QImage>

// A picture as the BMP file "Save Chart" writes, at a screen's colour depth: 16 bits (five bits a
// colour), 24 or 32 bits; any other depth is written with 32 bits.
QByteArray ChartBitmapFile(const QImage& picture, int screenDepth);
