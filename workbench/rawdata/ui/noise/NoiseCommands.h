#pragma once

#include "rawdata/noise/NoiseTest.h"

#include <memory>

class QWidget;

namespace rawdata {

// The configuration window's side of the noise test: starting a test (the engine's noise hook
// collects the frames) and writing the result to a file the operator chooses. GUI thread only.
class NoiseCommands {
public:
    // Installs the test as the engine's noise hook. window parents the boxes and dialogs.
    NoiseCommands(RawDataEngine& engine, QWidget* window, NoiseTest::SampleAllocator allocate = {});

    // Starts a test over the engine's noise frame count. "Memory alloc failure!" when its buffer
    // cannot be had; nothing while a test or a base refresh runs.
    NoiseStart RunNoiseTest();

    // Asks for a file (text or CSV by its extension) and writes the noise values and counts of the
    // moment; "Create file failed!" when it cannot be written.
    void SaveNoiseResult();

private:
    RawDataEngine& engine_;
    QWidget* window_;
    std::shared_ptr<NoiseTest> test_;
};

}  // namespace rawdata
