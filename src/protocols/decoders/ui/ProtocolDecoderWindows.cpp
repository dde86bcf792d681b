#include "protocols/decoders/ui/ProtocolDecoderWindows.h"

#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/ui/TI2CAnalyzerWindow.h"
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"

namespace kelvara {

void RegisterProtocolDecoderWindows()
{
    SetSerialAnalyzerWindowFactory(&NewSerialAnalyzerWindow);
    SetI2CAnalyzerWindowFactory(&NewI2CAnalyzerWindow);
}

void UnregisterProtocolDecoderWindows() noexcept
{
    SetSerialAnalyzerWindowFactory(nullptr);
    SetI2CAnalyzerWindowFactory(nullptr);
}

} // namespace kelvara
