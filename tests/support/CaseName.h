#pragma once

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

// A parameterised case's name for GoogleTest, made from the words that describe the case: letters
// and digits stay, every other character becomes '_' (a test name may hold nothing else).
inline std::string CaseName(std::string_view description) {
    std::string name;
    name.reserve(description.size());
    for (const char ch : description) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

namespace testsupport {

// A table's row that carries its case's words in `name` prints as those words in GoogleTest's
// messages. A test file brings it in beside its rows (`using testsupport::PrintTo;`), where
// GoogleTest looks for it.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

}  // namespace testsupport
