#pragma once

#include <filesystem>
#include <locale>
#include <string>

namespace rawtest {

// While it lives, the process formats numbers with a comma as the decimal mark wherever a locale
// can reach: C's printf family (LC_NUMERIC) and C++ streams (the global locale). C's side needs a locale with
// a comma: an installed German one, or else a small one made for the test with localedef in a private folder.
// Active() tells whether C's side took it.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // snprintf("%0.2lf", 2.0) gives "2,00".
    bool Active() const;

private:
    bool MakeLocale();

    std::string oldNumeric_;
    std::locale oldGlobal_;
    std::filesystem::path folder_;
    std::string oldLocPath_;
    bool hadLocPath_ = false;
};

}  // namespace rawtest
