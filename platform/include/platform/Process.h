#pragma once

#include <span>
#include <string>

namespace platform {

// How a program started by runProcess ended.
struct ProcessResult {
    enum class State {
        NotStarted,  // the program could not be started (error holds errno)
        Exited,      // it ended by itself (exitCode holds its exit status, 0 to 255)
        Killed,      // a signal ended it (signal holds the signal number)
    };

    State state = State::NotStarted;
    int exitCode = -1;
    int signal = 0;
    int error = 0;

    // True only when the program ran and exited with status 0.
    bool succeeded() const { return state == State::Exited && exitCode == 0; }
};

// Runs the program at path `program` (used as given: no search of PATH, no shell, so arguments
// reach it verbatim whatever blanks or shell characters they hold) with the arguments after its
// own name, in workingDirectory (empty: the caller's), and waits for it to end. The child
// inherits the environment and the standard streams, with an empty signal mask.
ProcessResult runProcess(const std::string& program, std::span<const std::string> arguments,
                         const std::string& workingDirectory = {});

}  // namespace platform
