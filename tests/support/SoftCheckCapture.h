#pragma once

#include "platform/rtl/SoftCheck.h"

#include <string>
#include <vector>

namespace kelvara::test {

// Collects the messages of soft checks that a test provokes on purpose, for its lifetime;
// any other soft check aborts the run (scripts/test sets KELVARA_FATAL_SOFT_CHECKS).
class TSoftCheckCapture
{
public:
    TSoftCheckCapture() noexcept
        : FPrevious(SetSoftCheckHandler(&Record))
    {
        Messages().clear();
    }
    ~TSoftCheckCapture() { SetSoftCheckHandler(FPrevious); }
    TSoftCheckCapture(const TSoftCheckCapture &) = delete;
    TSoftCheckCapture &operator=(const TSoftCheckCapture &) = delete;

    static std::vector<std::string> &Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static void Record(const char *, int, const char *message) { Messages().emplace_back(message); }

    TSoftCheckHandler FPrevious;
};

} // namespace kelvara::test
