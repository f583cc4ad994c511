#pragma once

#include <cctype>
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
