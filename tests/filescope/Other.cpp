// Another target may use the same file-local names.
#include "Fixture.h"

namespace kelvara {
namespace {

void LogLeftOut(const char *what)
{
    Log(what);
}

} // namespace
} // namespace kelvara
