#pragma once

#include "fwbuild/BuildHexOutcome.h"

#include <QString>

#include <sys/types.h>
#include <ctime>

// The HEX file a build leaves behind, checked before it is handed to the operator.

// What the file system says of the HEX file at one moment.
struct HexFileState {
    bool exists = false;
    timespec modified{};
    timespec changed{};
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
};

// Taken just before the build starts: the time on the clock the kernel stamps files with, and
// the HEX file as it was then.
struct BuildStartMark {
    timespec start{};
    HexFileState before;
};

HexFileState ReadHexFileState(const QString& path);
BuildStartMark MarkBuildStart(const QString& hexFile);

// After the build program exited with 0: takes its HEX file, which must have been written during
// this run (changed since the mark and modified no earlier than the start), be a regular file of
// at most kMaxCopyBytes and a whole Intel HEX file, and saves exactly the bytes checked to
// destination atomically. Saved, or the first of these that failed.
BuildHexOutcome TakeBuiltHexFile(const QString& hexFile, const BuildStartMark& mark,
                                 const QString& destination);
