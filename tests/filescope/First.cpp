// Declares the names that Second.cpp repeats, and forms that are no file-scope names.
#include "Fixture.h"

#include <string>

namespace kelvara {

namespace {

void LogLeftOut(const std::string &what)
{
    using namespace std::string_literals;
    Log("left out: "s + what);
}

// An overload in the same source is no repeat.
void LogLeftOut(int code)
{
    LogLeftOut(std::to_string(code));
}

struct TPoint
{
    int X = 0;
    // Members are no file-scope names.
    static constexpr int Limit = 4;
    void Move() { X += Limit; }
};

} // namespace

// Names brought in from elsewhere stand at file scope too.
using fixture_detail::Helper;
namespace detail = fixture_detail;
namespace fd = fixture_detail;
using fixture_detail::Code;

void TFixture::Run()
{
    using namespace fixture_detail;
    LogLeftOut(Code());
    TPoint point;
    point.Move();
}

} // namespace kelvara
