// libFuzzer target for the stored page setup, which the printing commands read from the
// settings file: the input goes through the component reader into a page setup, as bytes
// and as the hexadecimal text of the ini key. Any crash, sanitizer report or allocation
// beyond -malloc_limit_mb is a finding, and so is
//  - a reader that raises anything but EReadError (the documented failure of a damaged
//    stream), or a settings read that raises at all;
//  - an orientation outside the enumeration;
//  - a page setup that does not write and read back into the same values.
// Built and run by KELVARA_FUZZER=PageSetupFuzzer scripts/fuzz-chunks, not part of the test
// run.
#include "app/mainwindow/logic/TPageSetup.h"
#include "common/ComponentRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

void CheckSetup(const TPageSetup &setup)
{
    Check(setup.Orientation == TPrinterOrientation::poPortrait
              || setup.Orientation == TPrinterOrientation::poLandscape,
          "an orientation outside the enumeration");
    TMemIniFile ini;
    StorePageSetup(ini, setup);
    const std::unique_ptr<TPageSetup> again = ReadStoredPageSetup(ini);
    Check(again != nullptr && again->MarginLeft == setup.MarginLeft
              && again->MarginTop == setup.MarginTop && again->MarginRight == setup.MarginRight
              && again->MarginBottom == setup.MarginBottom
              && again->Orientation == setup.Orientation,
          "a page setup that does not read back as written");
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    try {
        TMemoryStream stream;
        stream.WriteBuffer(data, static_cast<std::int64_t>(size));
        stream.SetPosition(0);
        TPageSetup fromBytes;
        try {
            ReadComponentIgnoringErrors(stream, fromBytes);
        } catch (const EReadError &) {
        }
        CheckSetup(fromBytes);

        // The same bytes as the key's text, and the input itself as text.
        static const char digits[] = "0123456789ABCDEF";
        std::u16string hex;
        for (std::size_t i = 0; i < size; ++i) {
            hex += static_cast<char16_t>(digits[data[i] >> 4]);
            hex += static_cast<char16_t>(digits[data[i] & 15]);
        }
        for (const std::u16string &text : {hex, std::u16string(data, data + size)}) {
            TMemIniFile ini;
            ini.WriteString(PrintingSection, PageSetupKey, text);
            if (const std::unique_ptr<TPageSetup> stored = ReadStoredPageSetup(ini)) {
                CheckSetup(*stored);
            }
            CheckSetup(*StoredPageSetupOrDefault(ini));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "finding: the reader raised %s\n", e.what());
        std::abort();
    }
    return 0;
}
