#include "fwbuild/StatusReport.h"

#include "shell/ShowStatus.h"

StatusReport ShellStatusReport() {
    return [](int level, const std::string& text) { ShowStatus(level, std::string_view(text)); };
}
