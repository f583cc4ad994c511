#pragma once

#include "shell/picture/PackedDib.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A picture as the picture page needs it: to draw while it slides in (in the screen's own pixel
// format) and as a bitmap block when it becomes current. Null members for what could not be
// read or made.
struct PagePicture {
    QImage screen;
    std::shared_ptr<const PackedDib> dib;
};

// Reads a picture file as the page takes it: ReadPicture, then both forms.
PagePicture ReadPagePicture(const QString& path);

// The neighbours of the current picture read on threads of their own before the page needs
// them: a drag brings one in and a switch makes it current, and reading and decoding a photograph
// on the GUI thread would hold the page up for tens of milliseconds in the middle of the gesture.
// A picture read ahead is taken only while its file is as it was when the reading began;
// otherwise, and for a picture not read ahead, it is read when asked for, as it always was.
class PictureReadAhead {
public:
    using Reader = std::function<PagePicture(const QString&)>;

    explicit PictureReadAhead(Reader reader = ReadPagePicture);
    ~PictureReadAhead();
    PictureReadAhead(const PictureReadAhead&) = delete;
    PictureReadAhead& operator=(const PictureReadAhead&) = delete;

    // Starts reading these files (those already being read go on), forgetting any others.
    void Start(const QStringList& paths);
    // The picture in the file now: the one read ahead when the file has not changed since
    // (waiting for the reading to end if it has not), else read here.
    PagePicture Take(const QString& path);
    // Forgets every picture, waiting for the readings under way.
    void Clear();

private:
    // What identifies a file's contents without reading them.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> Stamp(const QString& path);

    struct Reading {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        PagePicture picture;
    };
    struct Entry {
        QString path;
        std::optional<FileStamp> stamp;
        std::shared_ptr<Reading> reading;
        std::thread thread;
    };
    // Joins the threads of forgotten readings that have ended; all of them when wait is set.
    void Reap(bool wait);

    Reader m_reader;
    std::vector<Entry> m_entries;
    std::vector<Entry> m_forgotten;  // still reading when forgotten
};
