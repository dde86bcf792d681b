#pragma once

#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

// The maker's addresses as the build set them (the CMake cache variables KELVARA_MAKER_...).
// Each is empty unless the build gave it; callers leave out what is empty.
struct TMakerValues
{
    WideString WebAddress;
    WideString EmailAddress;
    // Up to six lines: company, street, postcode and town, country, telephone, fax.
    std::vector<WideString> PostalLines;
    WideString LogoURL;
    WideString PrivacyURL;
    WideString UpdateServer;
};

const TMakerValues &MakerValues();

} // namespace kelvara
