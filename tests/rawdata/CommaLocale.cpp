/*
 * Switches the whole process's number formatting to a decimal comma and back. The constructor
 * notes the C numeric locale, the global C++ locale and LOCPATH, then tries installed locales and
 * falls back to MakeLocale, which compiles one into a private folder. The destructor works from
 * those notes and deletes the folder. Since this state is process-wide, other threads that format
 * numbers meanwhile are affected too.
 */
#include "CommaLocale.h"

#include "Subprocess.h"

#include <unistd.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace rawtest {

namespace {

// A decimal comma, for C++ streams.
class CommaPunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    // do_grouping keeps its empty default, so streams insert no separator: 1234.5 comes out as
    // 1234,5.
    char do_thousands_sep() const override { return '.'; }
};

constexpr const char* kMadeLocale = "tactilab_comma";
constexpr const char* kLocaleSource =
    "LC_NUMERIC\n"
    "decimal_point \"<U002C>\"\n"
    "thousands_sep \"<U002E>\"\n"
    "grouping 3;3\n"
    "END LC_NUMERIC\n";

// Gives an empty string when nothing is found. The last entry has no colon after it, so its end is
// cut to the length: for "/a:/usr/sbin:/sbin" (18 characters) start goes 0, 3, 13, 19 and the loop
// ends.
std::string ProgramOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    folders += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() : oldGlobal_(std::locale()) {
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the returned text.
    oldNumeric_ = numeric != nullptr ? numeric : "C";
    if (const char* locPath = std::getenv("LOCPATH")) {
        hadLocPath_ = true;
        oldLocPath_ = locPath;
    }
    bool taken = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
        // An accepted name is not enough: printf must really produce the comma.
        if (std::setlocale(LC_NUMERIC, name) != nullptr && Active()) {
            taken = true;
            break;
        }
    }
    if (!taken && MakeLocale()) {
        std::setlocale(LC_NUMERIC, kMadeLocale);
    }
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
}

ScopedCommaLocale::~ScopedCommaLocale() {
    std::setlocale(LC_NUMERIC, oldNumeric_.c_str());
    std::locale::global(oldGlobal_);
    if (hadLocPath_) {
        setenv("LOCPATH", oldLocPath_.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool ScopedCommaLocale::Active() const {
    char text[16] = {};
    std::snprintf(text, sizeof text, "%0.2lf", 2.0);
    return std::string(text) == "2,00";
}

bool ScopedCommaLocale::MakeLocale() {
    const std::string localedef = ProgramOnPath("localedef");
    if (localedef.empty()) {
        return false;
    }
    std::error_code ec;
    // Stored before the steps that can fail, so the destructor also removes a half-made locale.
    folder_ = std::filesystem::temp_directory_path(ec) / ("tactilab_locale_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path source = folder_ / "comma.src";
    // The temporary stream closes with this statement, so localedef reads a complete file.
    std::ofstream(source) << kLocaleSource;
    // Only LC_NUMERIC is defined: localedef warns about the other categories and says so in its
    // exit code, but writes the locale all the same.
    testsupport::Subprocess run(
        localedef, {"-c", "-i", source.string(), "-f", "ANSI_X3.4-1968", (folder_ / kMadeLocale).string()},
        {});
    run.closeStdin();
    if (!run.waitForExit(std::chrono::seconds(20))) {
        return false;
    }
    // Must precede the constructor's setlocale call, which finds the made locale through LOCPATH.
    setenv("LOCPATH", folder_.c_str(), 1);
    return std::filesystem::exists(folder_ / kMadeLocale / "LC_NUMERIC");
}

}  // namespace rawtest
