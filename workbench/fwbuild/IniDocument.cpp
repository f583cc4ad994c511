/*
 * Keeps an INI text as a list of lines with their own endings, so that a change touches only the
 * lines it concerns. Nothing is indexed: lookups parse the lines again each time, which lets Set
 * edit m_lines without any other state to update. FindSection and SectionEnd bound the range that
 * Get and Set search, Insert adds lines, and Text joins everything back together. Names are
 * compared without regard to ASCII case.
 */
#include "fwbuild/IniDocument.h"

#include "core/TextUtils.h"

#include <algorithm>

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips blanks and tabs only, and returns a view into the caller's text, which must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only A to Z are folded, so other letters must match byte for byte whatever the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
    // Editors that save in UTF-8 may put the byte-order mark in front of the first section; the
    // mark is no part of it, and is written back as it came.
    if (text.starts_with(kByteOrderMark)) {
        m_bByteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::vector<TextLine> lines = SplitTextLines(text);
    for (const TextLine& line : lines) {
        m_lines.push_back(Line{std::string(line.content), std::string(line.ending)});
    }
    // New lines take the first line's ending.
    if (!lines.empty() && !lines.front().ending.empty()) {
        m_newline = std::string(lines.front().ending);
    }
}

// The name and value are views into the line's content and become invalid once that content
// changes.
IniDocument::Parsed IniDocument::Parse(const Line& line) {
    const std::string_view text = Trim(line.content);
    Parsed parsed;
    if (text.empty()) {
        parsed.kind = Kind::Blank;
    } else if (text.front() == ';') {
        parsed.kind = Kind::Comment;
    } else if (text.front() == '[') {
        parsed.kind = Kind::Section;
        const std::size_t close = text.find(']');
        // For "[Param]" the bracket is at 6, so 5 characters from 1 on give "Param". Without a
        // closing bracket the rest of the line is the name.
        parsed.name = Trim(text.substr(1, close == std::string_view::npos ? npos : close - 1));
    } else if (const std::size_t eq = text.find('='); eq != std::string_view::npos) {
        parsed.kind = Kind::Key;
        parsed.name = Trim(text.substr(0, eq));
        // Only the first equals sign splits, so "a = b=c" gives "a" and "b=c". A value of one
        // blank comes back empty.
        parsed.value = Trim(text.substr(eq + 1));
    }
    return parsed;
}

// The first match wins: a later section of the same name is out of reach for Get and Set, though
// Entries still lists it.
std::size_t IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Parsed p = Parse(m_lines[i]);
        if (p.kind == Kind::Section && SameName(p.name, Trim(section))) {
            return i;
        }
    }
    return npos;
}

// Gives the index of the next header, or the line count for the last section, so the range
// excludes its end.
std::size_t IniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && Parse(m_lines[i]).kind != Kind::Section) {
        ++i;
    }
    return i;
}

// A key that is present without a value gives an empty string; nullopt means the section or key is
// missing. Of duplicate keys the first counts.
std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == npos) {
        return std::nullopt;
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Parsed p = Parse(m_lines[i]);
        if (p.kind == Kind::Key && SameName(p.name, Trim(key))) {
            return std::string(p.value);
        }
    }
    return std::nullopt;
}

void IniDocument::Insert(std::size_t at, std::string content) {
    // The line in front of a new one must end in a line break.
    if (at > 0 && m_lines[at - 1].ending.empty()) {
        // A file may end without a line break; unless one is added here, the new line would run on
        // from the last one.
        m_lines[at - 1].ending = m_newline;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(content), m_newline});
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // Checked before anything changes, so a false result leaves the document as it was.
    if (!IsValidSection(section) || !IsValidKey(key) || !IsValidValue(value)) {
        return false;
    }
    const std::size_t header = FindSection(section);
    if (header == npos) {
        // The size is read again for the second Insert, which puts the key right below the new
        // header.
        Insert(m_lines.size(), "[" + std::string(section) + "]");
        Insert(m_lines.size(), std::string(key) + "=" + std::string(value));
        return true;
    }
    const std::size_t end = SectionEnd(header);
    // Starting at the header covers an empty section. With the header at 0, a key at 1, a blank at
    // 2 and the next header at 3, it ends at 1 and the new key goes in at 2.
    std::size_t lastFilled = header;
    for (std::size_t i = header + 1; i < end; ++i) {
        const Parsed p = Parse(m_lines[i]);
        // p.name points into the content about to be replaced, so the new text has to be built in
        // full before it is assigned. Blanks around the name and the equals sign are dropped; the
        // line ending stays.
        if (p.kind == Kind::Key && SameName(p.name, key)) {
            // The key keeps the spelling the file gave it.
            m_lines[i].content = std::string(p.name) + "=" + std::string(value);
            return true;
        }
        if (p.kind != Kind::Blank) {
            lastFilled = i;
        }
    }
    // After the section's last line that holds something, so blank lines before the next section
    // stay where they are.
    Insert(lastFilled + 1, std::string(key) + "=" + std::string(value));
    return true;
}

std::vector<IniDocument::Entry> IniDocument::Entries() const {
    std::vector<Entry> entries;
    std::string_view section;
    bool inSection = false;
    for (const Line& line : m_lines) {
        const Parsed p = Parse(line);
        if (p.kind == Kind::Section) {
            section = p.name;
            // Keys above the first header belong to no section and are left out, just as Get
            // cannot reach them.
            inSection = true;
        } else if (p.kind == Kind::Key && inSection) {
            entries.push_back(Entry{std::string(section), std::string(p.name), std::string(p.value)});
        }
    }
    return entries;
}

std::string IniDocument::Text() const {
    std::string text(m_bByteOrderMark ? kByteOrderMark : std::string_view());
    for (const Line& line : m_lines) {
        text += line.content;
        text += line.ending;
    }
    return text;
}

// Each rule guards the way back through Parse: a bracket would cut the name short, and outer
// blanks would be trimmed off.
bool IniDocument::IsValidSection(std::string_view name) {
    return !name.empty() && !HasLineBreak(name) && name.find(']') == std::string_view::npos &&
           Trim(name).size() == name.size();
}

// A leading bracket or semicolon would make the written line read as a header or comment, and an
// equals sign would end the key early.
bool IniDocument::IsValidKey(std::string_view key) {
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
           Trim(key).size() == key.size() && key.front() != '[' && key.front() != ';';
}

// Equals signs and outer blanks are allowed, but Get returns the value without those blanks.
bool IniDocument::IsValidValue(std::string_view value) {
    return !HasLineBreak(value);
}
