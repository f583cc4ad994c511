#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The gesture definitions of the points page: names for the gesture codes the chip reports, kept
// in GestureDef.dat in the log folder beside the program. One line per definition: the name, two
// blanks, the code as two lower-case hexadecimal digits, LF.

struct GestureDef {
    QString name;
    std::uint8_t code = 0;
    bool operator==(const GestureDef&) const = default;
};

inline constexpr std::size_t kMaxGestureDefs = 256;
// A line of the file holds at most this many bytes before its LF; the name edit takes at most
// kMaxGestureNameLength characters, so every line the page writes fits.
inline constexpr std::size_t kMaxGestureLineBytes = 1024;
inline constexpr int kMaxGestureNameLength = 255;
// The most a file of kMaxGestureDefs such lines holds; a larger file is not read beyond it.
inline constexpr std::size_t kMaxGestureFileBytes = kMaxGestureDefs * (kMaxGestureLineBytes + 1);

// The definitions in table order.
class GestureTable {
public:
    enum class AddResult { Added, Taken, Full };

    const std::vector<GestureDef>& Defs() const { return m_defs; }
    std::size_t Size() const { return m_defs.size(); }

    // Appends (name, code) unless a definition already has that code or exactly that name.
    AddResult Add(const QString& name, std::uint8_t code);
    // Removes the first definition with that code; false when there is none.
    bool Remove(std::uint8_t code);
    // The name of the first definition with that code.
    std::optional<QString> NameOf(std::uint8_t code) const;

    void Assign(std::vector<GestureDef> defs);

private:
    std::vector<GestureDef> m_defs;
};

struct GestureParseResult {
    std::vector<GestureDef> defs;
    // False when the bytes held more than the table takes: a definition beyond kMaxGestureDefs or
    // a line longer than kMaxGestureLineBytes. The definitions before it are kept.
    bool complete = true;
};

// Reads definitions from the file's bytes. Lenient: a CR before the LF, white space around the
// name and upper-case digits are taken. A line whose last two characters (after trailing white
// space) are not hexadecimal digits is skipped. Duplicates are kept as they stand.
GestureParseResult ParseGestureDefs(const QByteArray& bytes);

// The file's bytes; definitions without a name are left out.
QByteArray SerializeGestureDefs(const std::vector<GestureDef>& defs);

// log/GestureDef.dat beside the program, unless redirected.
QString GestureDefPath();
// Redirects GestureDefPath (tests); an empty path restores the default.
void SetGestureDefPath(const QString& path);

struct GestureFileResult {
    enum class Status { Ok, NotOpened, Failed } status = Status::Ok;
    std::vector<GestureDef> defs;  // what was read before any failure
};

// Loads the file: NotOpened when it cannot be opened (missing, unreadable, or not a regular file,
// which is never opened), Failed when reading broke off or the file holds more than the table
// takes (more than kMaxGestureDefs definitions, a line or the whole file too long).
GestureFileResult LoadGestureDefs(const QString& path);

// Writes the file atomically, replacing it only once it is complete: NotOpened when it cannot be
// created (its folder is missing, say), Failed when writing broke off (the old file stays).
GestureFileResult::Status SaveGestureDefs(const QString& path, const std::vector<GestureDef>& defs);
