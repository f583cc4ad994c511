#pragma once

#include "shell/picture/PackedDib.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// The picture viewer's files: the folder "pic" beside the program and the pictures in it.

inline constexpr int kMaxPictures = 200;

// The picture folder: "pic" in the program's folder, with a trailing separator.
QString PictureFolderPath();

// Fills pictures with the full paths of the folder's entries matching "*.jpg", "*.png", "*.bmp"
// and "*.gif" (letter case ignored), every match of one pattern before those of the next and by
// name within a pattern, at most kMaxPictures of them; returns their number. Folders whose names
// match are listed too (loading them fails). A missing folder gives none.
int ScanPictureFolder(QStringList& pictures);
int ScanPictureFolder(const QString& folder, QStringList& pictures);

// Reads a picture file for the viewer: the name must end in "bmp", "jpg", "gif" or "png" (any
// letter case) and the decoders must read it; the result is always 24 bits per pixel, whatever
// the file held (indexed, grey, with alpha), and no larger than a bitmap block may be. A null
// image when any of that fails.
QImage ReadPicture(const QString& path);

// A 24-bit bitmap block of a picture ReadPicture read: its rows bottom row first. Null when memory
// runs out.
std::unique_ptr<PackedDib> PictureDib(const QImage& picture);

// Loads the picture into a new 24-bit bitmap block and hands it out in bitmap; true on success.
// On failure bitmap keeps what it held.
bool LoadPictureDib(const QString& path, std::unique_ptr<PackedDib>& bitmap);
