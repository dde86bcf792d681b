#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvara {

// What became of a program started by RunProgramAndWait.
struct TProgramRunResult
{
    // False when the program could not be started (not found, not executable); ExitCode is
    // then 0 and Error holds the system's error number.
    bool Started = false;
    // The exit status; 128 + the signal number when a signal ended the program.
    std::int32_t ExitCode = 0;
    std::int32_t Error = 0;
};

// Starts `program` (looked up in PATH when it holds no "/") with `arguments` (without the
// program name), without a shell, so no argument is ever interpreted, and waits for its
// end. The program inherits the standard streams. Blocks the calling thread: never call it
// on the main thread. `whileWaiting`, when given, runs about every 50 ms while the program
// runs; an exception it raises ends the wait and passes on, and the program goes on running
// (a browser the user still reads is never ended by the program's own end). Any thread.
TProgramRunResult RunProgramAndWait(const std::string &program,
                                    const std::vector<std::string> &arguments,
                                    const std::function<void()> &whileWaiting = {});

} // namespace kelvara
