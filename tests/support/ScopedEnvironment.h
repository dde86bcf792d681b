/*
 * Saves a variable's old value on construction, overwrites it, and puts the old value back on
 * destruction, so objects nested on one name must end in reverse order of creation.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kelvara::testing {

// Sets an environment variable for its lifetime and restores (or removes) it afterwards.
class TScopedEnvironment
{
public:
    TScopedEnvironment(const char *name, const std::string &value)
        : FName(name)
    {
        // Copied before setenv runs, which may invalidate the pointer from getenv.
        if (const char *previous = std::getenv(name)) {
            FPrevious = previous;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedEnvironment()
    {
        if (FPrevious) {
            ::setenv(FName, FPrevious->c_str(), 1);
        } else {
            ::unsetenv(FName);
        }
    }
    TScopedEnvironment(const TScopedEnvironment &) = delete;
    TScopedEnvironment &operator=(const TScopedEnvironment &) = delete;

private:
    // Not a copy: the name must outlive this object, since the destructor reads it.
    const char *FName;
    std::optional<std::string> FPrevious;
};

} // namespace kelvara::testing
