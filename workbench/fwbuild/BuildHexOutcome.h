#pragma once

#include "fwbuild/BuildHexSettings.h"

#include <QString>

#include <cstddef>

// How a run of the firmware build ended. Only Saved is a success: the program exited with 0, left
// a HEX file written during this run that checks as a whole Intel HEX file, and that file is in
// place at the operator's chosen path.
enum class BuildHexResult {
    Saved,
    StartFailed,        // the program could not be started (missing, not executable, ...)
    Cancelled,          // the operator cancelled the run
    Crashed,            // a signal ended the program (code: the signal)
    Failed,             // the program exited with a status other than 0 (code: the status)
    NoHexFile,          // no HEX file where the build leaves it
    StaleHexFile,       // the HEX file there was not written during this run
    UnreadableHexFile,  // not a regular file, or too large (reason)
    InvalidHexFile,     // not a whole Intel HEX file (line, reason)
    SaveFailed,         // the copy to the chosen path failed; an old file there is unchanged (reason)
};

struct BuildHexOutcome {
    BuildHexResult result = BuildHexResult::Saved;
    int code = 0;
    std::size_t line = 0;
    QString reason;
};

// The text the page shows for the outcome of a run of settings whose HEX file was to go to
// destination. Success and a failed start read as the workbench always said them: "运行成功！"
// and "     运行   “ <program>”   失败！     ".
QString BuildHexMessage(const BuildHexOutcome& outcome, const BuildHexSettings& settings,
                        const QString& destination);
