/*
 * Defines the wording as inline constants, so that sources including it share one definition of
 * each.
 */
#pragma once

// The register page's message texts.

inline constexpr const char* kCommandInvalid = "The command input is invalid!";
// The file name is spelled out here and in the next text; both must change together.
inline constexpr const char* kWakeFileNotCreated = "Open file WakeUpTestResult.txt failure!";
inline constexpr const char* kWakeFileNotWritten = "Write file WakeUpTestResult.txt failure!";
inline constexpr const char* kWakeTestFinished = "Test Finish!";
inline constexpr const char* kWakeResultMissing = "Test not finish, can't open result file!";
inline constexpr const char* kWakeTestStillEnding =
    "The last wake-up test is still ending; try again in a moment.";
