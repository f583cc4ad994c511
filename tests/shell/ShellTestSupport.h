#pragma once

// Common ground of the shell tests: records back to their start values, the protocol table built,
// the bridge library on the simulated board with short waits, the profile redirected, and a
// virtual clock so the workbench's mandated waits take no time and can be checked.

#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "shell/CommTable.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

namespace shelltest {

// Runs the GUI thread's events until pred holds, for at most bound.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = std::chrono::seconds(5));

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::VirtualClock clock_;
    std::optional<platform::ScopedClock> scopedClock_;
    QTemporaryDir profileDir_;
};

}  // namespace shelltest
