// Plays the microcontroller's flash programming library for the tests: each call is handed, with
// its arguments, to the test's recorder, and answered as the test scripted. Built twice: whole, and
// without its disconnect function (TESTFLASH_WITHOUT_DISCONNECT), as a library the workbench must
// refuse.

#include "tools/flows/mcuflash/McuFlashAbi.h"

#include <string>
#include <type_traits>

// C linkage keeps the plain function names that dlsym looks up, and default visibility exports
// them even if the build hides symbols by default.
#define TESTFLASH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The initial values script a download in which everything succeeds; connected is the one answer
// where 0 means trouble.
struct Answers {
    int erase = 0;
    int connect = 0;
    int connected = 1;
    int download = 0;
};

Answers g_answers;
// These globals belong to the loaded library, so everyone in the process who has the same file
// open shares the answers and the recorder.
void (*g_recorder)(void*, const char*) = nullptr;
void* g_recorderContext = nullptr;

// Quotes keep an empty string, "", apart from a null pointer, which is written as null.
std::string text(const char* s) {
    return s != nullptr ? std::string("\"") + s + "\"" : std::string("null");
}

int record(const std::string& call, int answer) {
    if (g_recorder != nullptr) {
        // The text lives only until this call returns, so a recorder has to copy what it wants to
        // keep.
        g_recorder(g_recorderContext, call.c_str());
    }
    return answer;
}

}  // namespace

TESTFLASH_EXPORT void testflash_script(int erase, int connect, int connected, int download) {
    g_answers = {erase, connect, connected, download};
}

// A null recorder switches recording off; calls are still answered.
TESTFLASH_EXPORT void testflash_set_recorder(void (*recorder)(void*, const char*), void* context) {
    g_recorder = recorder;
    g_recorderContext = context;
}

TESTFLASH_EXPORT int mcuflash_erase_code_space(const char* serial, int a, int b) {
    return record("erase(" + text(serial) + "," + std::to_string(a) + "," + std::to_string(b) + ")",
                  g_answers.erase);
}

TESTFLASH_EXPORT int mcuflash_connect(const char* serial, int flag, int b, int c) {
    return record("connect(" + text(serial) + "," + std::to_string(flag) + "," + std::to_string(b) + "," +
                      std::to_string(c) + ")",
                  g_answers.connect);
}

TESTFLASH_EXPORT int mcuflash_connected() {
    return record("connected()", g_answers.connected);
}

TESTFLASH_EXPORT int mcuflash_download(const char* path, int a, int b, int c, int d, int e, int option) {
    std::string call = "download(" + text(path);
    // Appends the six numbers in parameter order, giving for example
    // download("/a.hex",0,0,0,-1,0,0).
    for (const int v : {a, b, c, d, e, option}) {
        call += "," + std::to_string(v);
    }
    return record(call + ")", g_answers.download);
}

#ifndef TESTFLASH_WITHOUT_DISCONNECT
TESTFLASH_EXPORT int mcuflash_disconnect() {
    // The disconnect always answers 0; it has no scripted answer.
    return record("disconnect()", 0);
}
static_assert(std::is_same_v<decltype(&mcuflash_disconnect), McuFlashDisconnectFn>);
#endif

// Functions found through dlsym are called without any type check, so a signature that differs
// from the ABI header is stopped here, at build time.
static_assert(std::is_same_v<decltype(&mcuflash_erase_code_space), McuFlashEraseFn>);
static_assert(std::is_same_v<decltype(&mcuflash_connect), McuFlashConnectFn>);
static_assert(std::is_same_v<decltype(&mcuflash_connected), McuFlashConnectedFn>);
static_assert(std::is_same_v<decltype(&mcuflash_download), McuFlashDownloadFn>);
