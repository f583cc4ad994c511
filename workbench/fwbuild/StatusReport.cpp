/*
 * Passes failed writes to a replaceable report function; an empty function is allowed and drops
 * the report.
 */
#include "fwbuild/StatusReport.h"

#include "shell/ShowStatus.h"

StatusReport ShellStatusReport() {
    return [](int level, const std::string& text) { ShowStatus(level, std::string_view(text)); };
}

void ReportWrite(const StatusReport& report, const std::filesystem::path& path, const IniFileStatus& status) {
    if (!status.ok() && report) {
        report(1, "Write " + path.string() + " failed: " + status.Describe());
    }
}
