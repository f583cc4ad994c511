#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The main of a benchmark program that needs a QApplication: the offscreen platform unless
// QT_QPA_PLATFORM names another, and with `simulatedBoard` the bridge on the simulated board.
inline int RunQtBenchmarks(int argc, char** argv, bool simulatedBoard) {
    if (simulatedBoard) {
        setenv("HIDBRIDGE_BACKEND", "sim", 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
