// Forms that look like file-scope names or using-directives and are none.
#include "Fixture.h"

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace kelvara {

// The same alias as in First.cpp, and a using-declaration whose functions join the overload
// set of another one's.
namespace fd = fixture_detail;
using other_detail::Code;

// using namespace fixture_detail; in a comment
const char *const Text = "using namespace fixture_detail;";

/* #define FIXTURE_COMMENTED 1 in a comment */
#define FIXTURE_TWICE(x) (2 * (x))
const int Twice = FIXTURE_TWICE(2);
#undef FIXTURE_TWICE

// An initialiser and a class may name the enumerators of their own.
const int Colours = [] {
    using enum fixture_detail::TColour;
    return static_cast<int>(Red) + static_cast<int>(Green);
}();

struct TPalette
{
    using enum fixture_detail::TColour;
    int First = static_cast<int>(Red);
};

namespace {

constexpr auto Pause = 5ms;

// A lambda's body is no scope of its own names.
const auto Wait = [] {
    int TPoint = 0;
    return TPoint;
};

TEST(QuietTest, MacrosAreNoNames)
{
    using namespace fixture_detail;
    using enum TColour;
    int LogLeftOut = 0;
    (void)LogLeftOut;
}

} // namespace

// A class declared in a header, its member defined here.
void TFixture::Pause() const
{
    struct TLocal
    {
        int LogLeftOut = 0;
    };
    (void)TLocal{};
}

} // namespace kelvara
