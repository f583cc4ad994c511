#pragma once

#include "rawdata/bank/BankTrimState.h"
#include "rawdata/model/ChipConfig.h"
#include "rawdata/model/DifferCatch.h"
#include "rawdata/model/RawMatrix.h"
#include "rawdata/model/TouchPeaks.h"

#include <array>
#include <cstdint>
#include <string>

namespace rawdata {

// The limits the pass rates, lamps and touch series are judged by.
struct DisplayLimits {
    std::int32_t rawMin = 7000;
    std::int32_t rawMax = 9500;
    std::int32_t rawRange = 90;  // percent of raw nodes inside for a good lamp
    std::int32_t differMin = -20;
    std::int32_t differMax = 200;
    std::int32_t differRange = 90;
    std::int32_t touchThreshold = TouchThreshold(8);
};

// The node a recording of one node follows, counted from 1.
struct RecordNode {
    bool nodeFlag = false;
    std::int32_t txNode = 1;
    std::int32_t rxNode = 1;
};

// Self-capacitance settings (the S-Cap configuration page writes them).
struct SCapSettings {
    std::uint8_t channels = 20;
    std::uint8_t keys = 0;         // channels + keys <= 64
    std::uint8_t cfFactor = 1;     // 1 to 15: the differ is divided by 15 / cfFactor
    bool undivided = false;        // the differ is not divided at all
    std::uint8_t chipVariant = 0;  // which registers hold Ci and CF
    std::int32_t rowsPerGroup = 2;
    std::int32_t layoutMode = 1;
    std::array<std::uint8_t, 128> ci{};  // Ci trims as read from the chip
};

// The progress bar of long operations (base refresh, noise test, recording).
struct ProgressState {
    bool visible = false;
    std::int32_t maximum = 0;
    std::int32_t position = 0;
    friend bool operator==(const ProgressState&, const ProgressState&) = default;
};

// What the acquisition tick and the window's operations share, guarded by the engine's lock
// (RawDataEngine::WithState). Rows are Tx channels and columns Rx channels.
struct RawDataState {
    // Counts the frames are formed with: the panel's, as last found valid.
    std::uint32_t tx = 15;
    std::uint32_t rx = 10;

    // The analyses the tick feeds.
    bool baseRefresh = false;
    bool noiseRunning = false;
    bool recording = false;
    std::uint8_t rawDataType = 0;  // scans start with type + 1, rows are read with type
    std::int32_t baseFrameCount = 8;
    std::int32_t baseFrameIndex = 0;
    std::int32_t noiseFrameCount = 32;
    std::int32_t noiseFrameIndex = 0;
    bool noiseDone = false;
    std::int32_t recordedFrames = 0;
    std::int32_t recordType = 0;  // 0 raw, 1 differ
    CatchState catching;
    std::uint32_t differMaxHold = 0;  // > 0: differ keeps each node's value of largest magnitude

    // Frames.
    RawMatrix raw{};
    RawMatrix base{};
    RawMatrix differ{};
    bool basePresent = false;  // a complete base was formed since the base was last cleared
    NoiseMatrix noise{};
    float noiseMax = 0.0f;
    float noiseAvg = 0.0f;
    float noiseMin = 0.0f;
    SCapValues scapRaw{};
    SCapValues scapBase{};
    SCapValues scapDiffer{};
    SCapNoise scapNoise{};
    bool scapBasePresent = false;
    SCapSettings scap;

    // Judged per tick.
    float rawPassRate = 0.0f;
    float differPassRate = 0.0f;
    std::uint8_t rawLamp = 1;
    std::uint8_t differLamp = 1;
    TouchSeries series;
    std::int32_t headerSelection = 0;  // 0 "Touch Pos" (chart), 1 "Noise" (noise grid)

    // The chip's configuration and the window's limits.
    ChipConfig config;
    DisplayLimits limits;
    RecordNode node;
    // Bank-switched views: grid rows added for the banks' trim rows, and whether the grids show them.
    std::uint8_t extraGridRows = 0;
    bool bankView = false;
    BankTrimState bank;

    // What the window draws for long operations.
    std::string statusText;
    ProgressState progress;
};

}  // namespace rawdata
