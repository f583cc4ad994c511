/*
 * Runs font listing and picture decoding on threads beside the GUI thread, and joins or waits for
 * them on destruction. Take hands out the decoded pictures by request position.
 */
#include "shell/StartupWork.h"

#include "shell/FileUtils.h"

#include <QFontDatabase>

FontDatabaseWarmUp::FontDatabaseWarmUp() : m_thread([] { (void)QFontDatabase::families(); }) {}

FontDatabaseWarmUp::~FontDatabaseWarmUp() {
    m_thread.join();
}

PictureLoads::PictureLoads(std::vector<Request> requests)
    : m_requests(std::move(requests)), m_taken(m_requests.size(), false) {
    m_done = std::async(std::launch::async, [requests = m_requests] {
                 std::vector<QImage> images;
                 images.reserve(requests.size());
                 for (const Request& r : requests) {
                     images.push_back(ReadImageFile(r.path, r.size));
                 }
                 return images;
             }).share();
}

PictureLoads::~PictureLoads() {
    m_done.wait();
}

QImage PictureLoads::Take(const QString& path, QSize size) {
    for (std::size_t i = 0; i < m_requests.size(); ++i) {
        // A picture requested twice can be taken twice, since each match uses up one entry; a
        // third call reads the file again.
        if (!m_taken[i] && m_requests[i].path == path && m_requests[i].size == size) {
            m_taken[i] = true;
            // This waits for the whole batch, not just for this picture.
            return m_done.get()[i];
        }
    }
    return ReadImageFile(path, size);
}
