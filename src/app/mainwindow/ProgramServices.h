#pragma once

#include "chunkfiles/TLanguageChoiceDialogs.h"

#include <cstdint>

namespace kelvara {

enum class TConnectorKind : std::uint8_t;
struct TInstrumentMessage;

// The language choice shown in the program's own list selection and message boxes.
class TQtLanguageChoiceDialogs final : public TLanguageChoiceDialogs
{
public:
    std::int32_t ShowWideStringSelect(const WideString &caption,
                                      const TWideStringRows &rows,
                                      const AnsiString &fontName,
                                      std::int32_t preselected,
                                      bool sorted,
                                      std::int32_t width,
                                      std::int32_t height) override;
    void ShowInformation(const WideString &message) override;
};

// The picture index of a connector (BNC or dual banana) drawn in a channel colour
// (0x00BBGGRR), registered with the global pictures on first request. Installed as the
// instrument model's connector picture function at start-up.
std::int32_t ConnectorImageIndex(TConnectorKind kind, std::int32_t color);

// An instrument's error or SafeGround message as an error box whose answer the user can
// keep: the texts joined by line breaks, formatted with the message's arguments. Installed
// as the instruments' message function at start-up.
void ShowInstrumentMessage(const TInstrumentMessage &message);

} // namespace kelvara
