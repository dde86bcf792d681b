/*
 * Connects the analysers and the J1939 decoder to their user interface by handing over two window
 * factories and a dialogs object, and disconnects them with null pointers.
 */
#include "protocols/decoders/ui/ProtocolDecoderWindows.h"

#include "protocols/decoders/IJ1939Dialogs.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/ui/TI2CAnalyzerWindow.h"
#include "protocols/decoders/ui/TJ1939Dialogs.h"
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"

namespace kelvara {
namespace {

// Only its address is handed out, so it has static lifetime.
TJ1939Dialogs gJ1939Dialogs;

} // namespace

void RegisterProtocolDecoderWindows()
{
    SetSerialAnalyzerWindowFactory(&NewSerialAnalyzerWindow);
    SetI2CAnalyzerWindowFactory(&NewI2CAnalyzerWindow);
    SetJ1939Dialogs(&gJ1939Dialogs);
}

void UnregisterProtocolDecoderWindows() noexcept
{
    SetSerialAnalyzerWindowFactory(nullptr);
    SetI2CAnalyzerWindowFactory(nullptr);
    SetJ1939Dialogs(nullptr);
}

} // namespace kelvara
