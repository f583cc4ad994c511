#pragma once

#include "core/Records.h"

#include <QString>

// System.sys, the link and panel records between runs (layout in SystemFileFormat.h).

// Loads System.sys into g_LinkConf and g_PanelConf (a missing, unreadable or short file leaves
// what it does not hold at its earlier values; fields out of range fall back to their start
// values), then hands the board's USB ids to the bridge library, sets the current protocol
// object's interface from the link record and copies the link fields into all seven objects.
void LoadSystemFile();
void LoadSystemFileFrom(const QString& path);

// Writes both records to System.sys. The res folder is not created. The file is replaced whole or
// not at all, so a failed save keeps the old file. False when nothing was saved.
bool SaveSystemFile();
bool SaveSystemFileTo(const QString& path);

// The two steps on a given file, for the callers above and for tests. ReadSystemFile opens only a
// file it could also write back (a read-only file is left alone, as is a missing one) and returns
// whether it read the file.
bool ReadSystemFile(const QString& path, LinkConf& link, PanelConf& panel);
bool WriteSystemFile(const QString& path, const LinkConf& link, const PanelConf& panel);
