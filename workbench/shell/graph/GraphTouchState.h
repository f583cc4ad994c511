#pragma once

#include "shell/graph/GraphTraces.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the graph page's GUI thread and its statistics thread share. The GUI thread writes the
// touch fields and the traces for every report; the statistics thread reads them and writes
// dwLastPacketTick, nEndCount and the lamp states. Everything but the limits is used under mutex,
// so the thread never sees a half-written point or count.
struct GraphTouchState {
    std::mutex mutex;
    bool bTouching = false;
    std::int64_t dwLastPacketTick = 0;  // millisecond tick of the latest report
    std::uint32_t nEndCount = 0;        // count of trace 0 when the latest touch ended
    GraphTraces traces;
    // The lamps as the statistics thread last set them (1 green, 0 red); the widgets follow by
    // posted calls.
    std::uint8_t nLampLine = 1;
    std::uint8_t nLampLinearity = 1;

    // The statistics thread sleeps until the GUI thread changes what it looks at. Whoever changes
    // the touch fields, the traces or a limit calls NoteChange, under mutex.
    std::uint64_t generation = 0;
    std::condition_variable_any changed;
    void NoteChange() {
        ++generation;
        changed.notify_all();
    }
};

// The test limits, edited on the GUI thread while the statistics thread reads them.
struct GraphTestLimits {
    std::atomic<int> nTestLineTimes{5};    // milliseconds
    std::atomic<int> nTestLineDis{9};      // pixels
    std::atomic<int> nTestLinerityDis{9};  // pixels
};
