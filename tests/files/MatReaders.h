#pragma once

#include "support/SystemPython.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace kelvara::mat_test {

// The independent readers the tests check written MAT files with: the numerics library of
// the system's Python and the dump tool of a MAT library (scripts/install-deps installs
// both; the program links neither).
struct TRunResult
{
    int Status = -1;
    std::string Output;
};

inline TRunResult RunCommand(const std::string &command)
{
    TRunResult result;
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.Output.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Python()
{
    return testing::SystemPython;
}

// Runs a Python script with the file's path as its argument; the script reads the file
// with scipy.io.loadmat and prints what the test compares.
inline TRunResult RunReader(const std::filesystem::path &folder,
                            const std::string &script,
                            const std::filesystem::path &matFile)
{
    const std::filesystem::path scriptPath = folder / "reader.py";
    std::ofstream(scriptPath) << script;
    return RunCommand(Python() + " '" + scriptPath.string() + "' '" + matFile.string() + "'");
}

inline TRunResult RunMatdump(const std::filesystem::path &matFile)
{
    return RunCommand("matdump -d '" + matFile.string() + "'");
}

} // namespace kelvara::mat_test
