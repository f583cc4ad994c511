#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of an INI file (sections of "key=value" lines), edited the way the desktop's profile
// functions edit one: a value is replaced in its own line, a missing key is added after the last
// line of its section, a missing section is added at the end of the file. Every other byte stays
// as it was, so the order of the keys and the values and comments of the operator's file are
// kept exactly; values are written as given, without quotes.
//
// Section and key names are compared without regard to ASCII letter case, blanks and tabs around
// them ignored. Lines end in CR LF, LF or CR alone; each line keeps its own ending, and a new line
// takes the ending of the file's first line (CR LF for a file that has none yet). A UTF-8 byte-order
// mark at the start is skipped when reading and kept in front of the text.
class IniDocument {
public:
    // One key's entry, as the file holds it.
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
        bool operator==(const Entry&) const = default;
    };

    IniDocument() = default;
    explicit IniDocument(std::string_view text);

    // The value of key in section, with the blanks and tabs at its ends removed; nullopt when the
    // section or the key is not there. The first of several equal sections or keys counts.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Stores value under key in section. False, changing nothing, when a name or the value would
    // not stay one entry of one line (see the checks below).
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Every key line inside a section, in file order.
    std::vector<Entry> Entries() const;

    std::string Text() const;
    bool IsEmpty() const { return m_lines.empty(); }

    // A section name: not empty, no line break, no "]", no blank or tab at its ends.
    static bool IsValidSection(std::string_view name);
    // A key: not empty, no line break, no "=", no blank or tab at its ends, not starting with
    // "[" or ";".
    static bool IsValidKey(std::string_view key);
    // A value: no line break (a value is the rest of its line).
    static bool IsValidValue(std::string_view value);

private:
    struct Line {
        std::string content;  // without its line ending
        std::string ending;   // "\r\n", "\n", "\r" or "" (the last line of a file without a final break)
    };
    enum class Kind { Blank, Comment, Section, Key, Other };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string_view name;   // section or key name, trimmed
        std::string_view value;  // key's value, trimmed
    };

    static Parsed Parse(const Line& line);
    // Index of the header line of section; npos when missing.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at index header.
    std::size_t SectionEnd(std::size_t header) const;
    void Insert(std::size_t at, std::string content);

    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    std::vector<Line> m_lines;
    std::string m_newline = "\r\n";
    bool m_bByteOrderMark = false;
};
