/*
 * Reads pictures on background threads and hands them over on request. Start launches a thread for
 * a path not yet listed, and the thread fills a Reading it shares with the list entry; Take waits
 * for that result or calls the reader itself. Unwanted entries move to a second list until Reap
 * joins them, because destroying a joinable std::thread ends the program. The lists themselves
 * have no lock, so calls on one object must not overlap.
 */
#include "shell/picture/PictureReadAhead.h"

#include "shell/picture/PictureFiles.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>

PagePicture ReadPagePicture(const QString& path) {
    PagePicture picture;
    const QImage image = ReadPicture(path);
    if (image.isNull()) {
        return picture;
    }
    // Drawn on every repaint while it slides in: kept as the screen's pixels.
    picture.screen = image.convertToFormat(QImage::Format_RGB32);
    picture.dib = PictureDib(image);
    return picture;
}

PictureReadAhead::PictureReadAhead(Reader reader) : m_reader(std::move(reader)) {}

PictureReadAhead::~PictureReadAhead() {
    Clear();
}

std::optional<PictureReadAhead::FileStamp> PictureReadAhead::Stamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{info.st_dev, info.st_ino, info.st_size, static_cast<long long>(info.st_mtim.tv_sec),
                     info.st_mtim.tv_nsec};
}

void PictureReadAhead::Start(const QStringList& paths) {
    std::vector<Entry> kept;
    for (Entry& entry : m_entries) {
        if (paths.contains(entry.path)) {
            kept.push_back(std::move(entry));
        } else {
            // Not waited for here: the thread is joined once it has ended.
            m_forgotten.push_back(std::move(entry));
        }
    }
    m_entries = std::move(kept);
    for (const QString& path : paths) {
        if (std::ranges::any_of(m_entries, [&path](const Entry& e) { return e.path == path; })) {
            continue;
        }
        // Stamped before the thread starts, so a file changed during the reading no longer matches
        // in Take.
        Entry entry{path, Stamp(path), std::make_shared<Reading>(), {}};
        try {
            // Captures copies only: the entry is moved between lists while the thread runs.
            entry.thread = std::thread([reading = entry.reading, reader = m_reader, path] {
                PagePicture picture = reader(path);
                std::lock_guard lock(reading->mutex);
                reading->picture = std::move(picture);
                reading->finished = true;
                reading->done.notify_all();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the picture is read when it is needed.
            continue;
        }
        m_entries.push_back(std::move(entry));
    }
    Reap(false);
}

PagePicture PictureReadAhead::Take(const QString& path) {
    const auto entry = std::ranges::find_if(m_entries, [&path](const Entry& e) { return e.path == path; });
    // The stamp must exist as well, since two failed stamps would compare equal.
    if (entry != m_entries.end() && entry->stamp && entry->stamp == Stamp(path)) {
        std::unique_lock lock(entry->reading->mutex);
        entry->reading->done.wait(lock, [&entry] { return entry->reading->finished; });
        // Hands out a copy and keeps the entry, so a later Take can use it again.
        return entry->reading->picture;
    }
    return m_reader(path);
}

void PictureReadAhead::Clear() {
    for (Entry& entry : m_entries) {
        m_forgotten.push_back(std::move(entry));
    }
    m_entries.clear();
    Reap(true);
}

void PictureReadAhead::Reap(bool wait) {
    std::erase_if(m_forgotten, [wait](Entry& entry) {
        {
            // Released before the join and the erase: a thread still reading needs this mutex to
            // finish, and joining with it held would deadlock.
            std::lock_guard lock(entry.reading->mutex);
            if (!wait && !entry.reading->finished) {
                return false;
            }
        }
        entry.thread.join();
        return true;
    });
}
