// Repeats a file-local name of First.cpp and carries a using-directive into the next source.
#include "Fixture.h"

#include <string>

namespace kelvara {

namespace {

void LogLeftOut(const char *what, int code)
{
    Log(std::string(what) + std::to_string(code));
}

} // namespace

using namespace fixture_detail;

void TFixture::Stop()
{
    LogLeftOut("stopped", Code());
}

// Clash with the using-declaration and the namespace alias of First.cpp.
namespace {

int Helper()
{
    return 1;
}

} // namespace

namespace detail = other_detail;

} // namespace kelvara
