#pragma once

namespace kelvara::testing {

// The distribution's interpreter, which sees the packages scripts/install-deps installs
// (numpy, scipy); a python3 that comes first on PATH (a virtual environment, a version
// manager's shim) may lack them or differ in version.
inline constexpr const char *SystemPython = "/usr/bin/python3";

} // namespace kelvara::testing
