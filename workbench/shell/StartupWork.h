#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <future>
#include <thread>
#include <vector>

// Start-up work that needs nothing from the GUI thread runs beside it, so the window is on the
// screen sooner; what it makes is exactly what the GUI thread would have made itself.

// Builds the font database (the system's font configuration and font list) on a thread of its
// own. The first text the GUI thread lays out waits for it instead of building it; the database is
// the same either way. The destructor waits for the thread.
class FontDatabaseWarmUp {
public:
    FontDatabaseWarmUp();
    ~FontDatabaseWarmUp();
    FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
    FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

private:
    std::thread m_thread;
};

// Picture files decoded ahead on a thread of their own (ReadImageFile, each at its size), for the
// GUI thread to take when it builds what shows them. The destructor waits for the thread.
class PictureLoads {
public:
    struct Request {
        QString path;
        QSize size;
    };

    explicit PictureLoads(std::vector<Request> requests);
    ~PictureLoads();
    PictureLoads(const PictureLoads&) = delete;
    PictureLoads& operator=(const PictureLoads&) = delete;

    // The picture at path decoded at size: the one decoded ahead once it is done, otherwise (it was
    // not asked for, or was taken already) read now.
    QImage Take(const QString& path, QSize size);

private:
    std::vector<Request> m_requests;
    std::shared_future<std::vector<QImage>> m_done;
    std::vector<bool> m_taken;
};
