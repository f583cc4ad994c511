/*
 * Delivers page messages in two ways: sending calls HandlePageMessage directly on the caller's
 * thread, while posting wraps the same call for PostAcrossThreads to run later.
 */
#include "shell/PageMessages.h"

#include "shell/CrossThreadSend.h"

#include <QThread>
#include <QWidget>

bool SendPageMessage(PageMessageTarget* target, unsigned message, std::uintptr_t wParam,
                     std::intptr_t lParam) {
    if (target == nullptr) {
        return false;
    }
    Q_ASSERT_X(dynamic_cast<QWidget*>(target) == nullptr ||
                   dynamic_cast<QWidget*>(target)->thread() == QThread::currentThread(),
               "SendPageMessage", "a page message is sent on the page's own thread");
    target->HandlePageMessage(message, wParam, lParam);
    return true;
}

void PostPageMessage(QWidget* target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (target == nullptr) {
        return;
    }
    PostAcrossThreads(target, [target, message, wParam, lParam] {
        // The cast is made at delivery, so a widget that is no PageMessageTarget drops the message
        // silently. Anything wParam points to must still be alive by then.
        if (auto* receiver = dynamic_cast<PageMessageTarget*>(target)) {
            receiver->HandlePageMessage(message, wParam, lParam);
        }
    });
}
