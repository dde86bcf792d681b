#pragma once

#include <cstdint>
#include <string>

class QImage;

namespace kelvara {

// One of the program's vector pictures (resources/vectors) drawn `height` pixels high, as
// wide as its proportions give, on a transparent background; a null image when the program
// has no picture of that name, it cannot be read, or the height is not positive. Main
// thread.
QImage ServicePicture(const std::string &name, std::int32_t height);

} // namespace kelvara
