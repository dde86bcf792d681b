#pragma once

#include "chunkfiles/TLanguageChoiceDialogs.h"

#include <cstdint>

namespace kelvara {

enum class TConnectorKind : std::uint8_t;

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

} // namespace kelvara
