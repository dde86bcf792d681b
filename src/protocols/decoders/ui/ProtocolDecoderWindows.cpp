#include "protocols/decoders/ui/ProtocolDecoderWindows.h"

#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"

namespace kelvara {

void RegisterProtocolDecoderWindows()
{
    SetSerialAnalyzerWindowFactory(&NewSerialAnalyzerWindow);
}

void UnregisterProtocolDecoderWindows() noexcept
{
    SetSerialAnalyzerWindowFactory(nullptr);
}

} // namespace kelvara
