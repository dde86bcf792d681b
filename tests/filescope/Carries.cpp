// Carries a macro and the enumerators of an enumeration into the sources after it.
#include "Fixture.h"

#define FIXTURE_LIMIT 4

namespace kelvara {

using enum fixture_detail::TColour;

int TFixture::Limit() const
{
    return Red == Colour() ? FIXTURE_LIMIT : 0;
}

} // namespace kelvara
