#pragma once

#include "fwbuild/IniFile.h"

#include <filesystem>
#include <functional>
#include <string>

// Where the build window's models report to the operator: a text for the status line, level 1 as
// an error and 0 as normal. The window passes the shell's ShowStatus; tests keep the reports.
using StatusReport = std::function<void(int level, const std::string& text)>;

// The shell's status line.
StatusReport ShellStatusReport();

// A write of the file at path that failed, as an error: "Write <path> failed: <reason>". Nothing
// for a write that succeeded.
void ReportWrite(const StatusReport& report, const std::filesystem::path& path, const IniFileStatus& status);
