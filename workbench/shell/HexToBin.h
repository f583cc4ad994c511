#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Converts the Intel HEX file folder + hexName into a binary image folder + stem + ".BIN", where
// the stem is the part of hexName before its first "." ("a.b.hex" gives "a.BIN"; a name without
// "." gives ".BIN"). folder ends with a separator; hexName is the file name alone.
//
// The conversion runs the romflat program installed beside the workbench (see SetRomflatPath),
// without a shell, in a private temporary folder that is removed afterwards. True only when
// romflat exited 0 and its image was written to the image path; the image replaces an older one
// atomically, so a failure leaves an existing image as it was and touches no other file.
// imagePath receives the image's path on success and is left untouched on failure.
bool HexToBin(const QString& folder, const QString& hexName, QString& imagePath);

// The image of the Intel HEX file at hexPath, converted as HexToBin converts, all in a private
// temporary folder: nothing is written beside the HEX file, so an operator's file named like the
// image is never replaced. nullopt when the file cannot be read or does not convert.
std::optional<QByteArray> HexToImage(const QString& hexPath);

// The converter HexToBin runs: romflat in the program's own folder unless another path was set.
QString RomflatPath();

// Sets the converter HexToBin runs; an empty path restores the default.
void SetRomflatPath(const QString& path);
