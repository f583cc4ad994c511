#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text helpers for the line parsers of the workbench's files. Plain C++ so code without Qt can use
// them.

// Fills pieces with the parts of text between blanks and returns their number (at least 1).
// Splitting starts only when the first blank is not the first character: a text that begins with
// a blank, or holds none, comes back whole as one piece. Two blanks in a row give an empty piece
// between them; a blank at the end gives an empty last piece; an empty text gives one empty piece.
int SplitByBlank(std::string_view text, std::vector<std::string>& pieces);

// The hex number written after the first lower-case "x" of text, read the way "%x" reads it
// (leading white space, a sign and a "0x" prefix are allowed); 0 when the text holds no "x" or
// nothing readable follows it. "0x1F" and "x1f" give 31; "1F" and "0X1F" give 0.
int HexTextToInt(std::string_view text);

// One line of a text: what it holds and the line end that closed it ("\r\n", "\n", "\r", or ""
// for a last line without one). Both view the text they were split from.
struct TextLine {
    std::string_view content;
    std::string_view ending;

    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// The lines of text in order. A line ends at a line feed, a carriage return, or a carriage return
// and line feed together, whichever the file's editor wrote (files made on the desktop, by older
// Mac editors and by Unix tools all reach the workbench). An empty text has no lines; a text that
// ends with a line end has no empty line after it.
std::vector<TextLine> SplitTextLines(std::string_view text);
