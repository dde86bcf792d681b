#include "protocols/decoders/ProtocolDecodersRegistration.h"

namespace kelvara {

void RegisterProtocolDecoders()
{
}

} // namespace kelvara
