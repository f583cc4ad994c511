/*
 * Holds the one shared Runtime: the first call that needs it starts it, and shutdown takes it
 * away. Where both mutexes are needed, g_startMutex comes first; g_runtimeMutex covers only the
 * pointer, so slow starts and stops do not block callers fetching it.
 */
#include "Library.h"

#include <mutex>

namespace hidbridge {

namespace {

std::mutex g_startMutex;    // start and shutdown
std::mutex g_runtimeMutex;  // the pointer itself
std::shared_ptr<Runtime> g_runtime;

std::mutex g_sysfsMutex;
std::optional<std::string> g_sysfsRoot;

std::shared_ptr<Runtime> current() {
    std::lock_guard lock(g_runtimeMutex);
    return g_runtime;
}

// Unloading the library (or ending the process) shuts it down if the client did not.
struct ShutdownAtUnload {
    ~ShutdownAtUnload() { shutdownLibrary(); }
} g_shutdownAtUnload;

}  // namespace

bool startLibrary() {
    if (current()) {
        return true;
    }
    std::lock_guard start(g_startMutex);
    // Another thread may have started the library while this one waited for the lock; without this
    // second look a second Runtime would replace the first.
    if (current()) {
        return true;
    }
    auto runtime = std::make_shared<Runtime>(backend::makeBackendsFromEnvironment());
    // A runtime that fails to start is never published, so the next call tries again.
    if (!runtime->start()) {
        return false;
    }
    std::lock_guard lock(g_runtimeMutex);
    g_runtime = std::move(runtime);
    return true;
}

std::shared_ptr<Runtime> acquireRuntime() {
    if (auto rt = current()) {
        return rt;
    }
    return startLibrary() ? current() : nullptr;
}

void shutdownLibrary() {
    std::lock_guard start(g_startMutex);
    std::shared_ptr<Runtime> runtime;
    {
        std::lock_guard lock(g_runtimeMutex);
        runtime.swap(g_runtime);
    }
    if (runtime) {
        runtime->shutdown();
    }
}

std::optional<std::string> sysfsRootOverride() {
    std::lock_guard lock(g_sysfsMutex);
    return g_sysfsRoot;
}

void setSysfsRootOverride(std::optional<std::string> root) {
    std::lock_guard lock(g_sysfsMutex);
    g_sysfsRoot = std::move(root);
}

}  // namespace hidbridge
