#include "shell/EndDialogOnStop.h"

#include "shell/CrossThreadSend.h"

EndDialogOnStop::EndDialogOnStop(std::stop_token stop, QDialog* dialog, int result)
    : m_dialog(dialog), m_result(result), m_onStop(std::move(stop), Post{this}) {}

void EndDialogOnStop::Post::operator()() const {
    // Runs on the requesting thread: it carries only the address of what the GUI thread looks at.
    PostAcrossThreads(&self->m_receiver, [owner = self] { owner->End(); });
}

void EndDialogOnStop::End() {
    if (m_dialog) {
        m_dialog->done(m_result);
    }
}
