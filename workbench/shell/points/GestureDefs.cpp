/*
 * Turns gesture definitions into file text and back, and keeps the table that gives a gesture code
 * its name. Loading reads a bounded number of bytes, splits them at LF and parses one definition
 * per line; saving goes the other way through SerializeGestureDefs. The limits on line length and
 * definition count are enforced while parsing, and the count again in GestureTable. Loading and
 * parsing return plain vectors, so a caller puts them into a table with Assign, which, unlike Add,
 * does not look for duplicates.
 */
#include "shell/points/GestureDefs.h"

#include "core/NumberText.h"
#include "platform/RegularFileRead.h"
#include "shell/FileUtils.h"
#include "shell/ShellLog.h"

#include <QFile>

#include <algorithm>

namespace {

// Returned by reference so that SetGestureDefPath can write it; empty means no redirection.
QString& pathOverride() {
    static QString path;
    return path;
}

// Splits from the right: the last two characters are the code and the rest is the name, so blanks
// inside a name survive. "Swipe up  1f" gives the name "Swipe up" and code 1 * 16 + 15 = 31, while
// "1f" alone gives an empty name.
std::optional<GestureDef> parseLine(QByteArray line) {
    line = line.trimmed();  // also drops a CR before the LF
    if (line.size() < 2) {
        return std::nullopt;
    }
    const int high = HexDigitValue(line[line.size() - 2]);
    const int low = HexDigitValue(line[line.size() - 1]);
    if (high < 0 || low < 0) {
        return std::nullopt;
    }
    GestureDef def;
    def.name = QString::fromUtf8(line.left(line.size() - 2).trimmed());
    def.code = static_cast<std::uint8_t>(high * 16 + low);
    return def;
}

}  // namespace

GestureTable::AddResult GestureTable::Add(const QString& name, std::uint8_t code) {
    const bool taken = std::any_of(m_defs.begin(), m_defs.end(),
                                   [&](const GestureDef& d) { return d.code == code || d.name == name; });
    // Tested before the size, so a duplicate offered to a full table yields Taken, not Full.
    if (taken) {
        return AddResult::Taken;
    }
    if (m_defs.size() >= kMaxGestureDefs) {
        return AddResult::Full;
    }
    m_defs.push_back({name, code});
    return AddResult::Added;
}

bool GestureTable::Remove(std::uint8_t code) {
    const auto it =
        std::find_if(m_defs.begin(), m_defs.end(), [&](const GestureDef& d) { return d.code == code; });
    if (it == m_defs.end()) {
        return false;
    }
    // Loaded duplicates may share the code; the next one then answers NameOf.
    m_defs.erase(it);
    return true;
}

std::optional<QString> GestureTable::NameOf(std::uint8_t code) const {
    const auto it =
        std::find_if(m_defs.begin(), m_defs.end(), [&](const GestureDef& d) { return d.code == code; });
    return it == m_defs.end() ? std::nullopt : std::optional<QString>(it->name);
}

void GestureTable::Assign(std::vector<GestureDef> defs) {
    if (defs.size() > kMaxGestureDefs) {
        defs.resize(kMaxGestureDefs);
    }
    m_defs = std::move(defs);
}

GestureParseResult ParseGestureDefs(const QByteArray& bytes) {
    GestureParseResult result;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        // Counts the raw bytes, a CR included, before trimming. Parsing stops here rather than
        // skipping the line.
        if (static_cast<std::size_t>(end - start) > kMaxGestureLineBytes) {
            result.complete = false;
            break;
        }
        if (auto def = parseLine(bytes.mid(start, end - start))) {
            // Checked only for a line that parsed, so blank or malformed lines after the 256th
            // definition do not make the result incomplete.
            if (result.defs.size() == kMaxGestureDefs) {
                result.complete = false;
                break;
            }
            result.defs.push_back(std::move(*def));
        }
        // Without a final LF, end is the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return result;
}

QByteArray SerializeGestureDefs(const std::vector<GestureDef>& defs) {
    QByteArray out;
    for (const GestureDef& d : defs) {
        if (d.name.isEmpty()) {
            continue;
        }
        out += d.name.toUtf8();
        out += "  ";
        // Code 5 becomes "05": the parser takes exactly two characters, and " 5" would fail its
        // digit test.
        out += QByteArray::number(d.code, 16).rightJustified(2, '0');
        out += '\n';
    }
    return out;
}

QString GestureDefPath() {
    if (!pathOverride().isEmpty()) {
        return pathOverride();
    }
    return GetAppShortDir() + QStringLiteral("/log/GestureDef.dat");
}

void SetGestureDefPath(const QString& path) {
    pathOverride() = path;
}

GestureFileResult LoadGestureDefs(const QString& path) {
    GestureFileResult result;
    const platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(path).toStdString(), kMaxGestureFileBytes);
    using ReadStatus = platform::RegularFileRead::Status;
    if (read.status == ReadStatus::Missing || read.status == ReadStatus::NotRegularFile ||
        read.status == ReadStatus::Failed) {
        // A missing file is reported by the status alone, without a warning.
        if (read.status != ReadStatus::Missing) {
            qCWarning(lcShell).noquote()
                << path
                << "not read:" << QString::fromStdString(platform::describe(read, kMaxGestureFileBytes));
        }
        result.status = GestureFileResult::Status::NotOpened;
        return result;
    }
    QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()),
                     static_cast<qsizetype>(read.bytes.size()));
    if (read.status == ReadStatus::TooLarge) {
        // What was read ends inside a line: only whole lines count.
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    GestureParseResult parsed = ParseGestureDefs(bytes);
    result.defs = std::move(parsed.defs);
    // TooLarge counts even when the whole lines all parsed; the definitions read so far are
    // returned along with Failed.
    if (read.status == ReadStatus::TooLarge || !parsed.complete) {
        qCWarning(lcShell).noquote() << path << "holds more than" << kMaxGestureDefs
                                     << "definitions of at most" << kMaxGestureLineBytes << "bytes";
        result.status = GestureFileResult::Status::Failed;
    }
    return result;
}

GestureFileResult::Status SaveGestureDefs(const QString& path, const std::vector<GestureDef>& defs) {
    switch (SaveFileAtomically(path, SerializeGestureDefs(defs))) {
        case FileSaveResult::Saved:
            return GestureFileResult::Status::Ok;
        case FileSaveResult::NotRegularFile:
        case FileSaveResult::CreateFailed:
            return GestureFileResult::Status::NotOpened;
        case FileSaveResult::WriteFailed:
            break;
    }
    return GestureFileResult::Status::Failed;
}
