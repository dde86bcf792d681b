/*
 * Turns settings and command-line values into window geometry, compares program versions and works
 * out the demonstration instrument masks. A placement text is split at commas and its fields go
 * through PlacementField, both when IsWindowPlacementValue merely checks it and when
 * ApplyWindowPlacement uses it. The two masks are the only state kept here:
 * ComputeSupportedDemoTypes fills them, and the getters just return them.
 */
#include "app/mainwindow/logic/MainWindowSettings.h"

#include "common/StringRoutines.h"
#include "instruments/devices/JxDevices.h"
#include "platform/rtl/WideString.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace kelvara {

namespace {

// Pixels, or a percentage of `total` when the field ends in '%'; nothing when malformed.
std::optional<std::int32_t> PlacementField(std::u16string_view field, std::int32_t total)
{
    const bool percent = !field.empty() && field.back() == u'%';
    if (percent) {
        field.remove_suffix(1);
    }
    std::size_t i = 0;
    // Also set for a leading '+': the flag only skips the sign, and the '-' is looked at again
    // below.
    const bool negative = !field.empty() && (field[0] == u'-' || field[0] == u'+');
    if (negative) {
        i = 1;
    }
    if (i == field.size()) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    for (; i < field.size(); ++i) {
        // The limit is tested before the next digit is added, so the number cannot pass
        // 1,000,000,009 and the percentage product still fits 64 bits.
        if (field[i] < u'0' || field[i] > u'9' || number > 100'000'000) {
            return std::nullopt;
        }
        number = number * 10 + (field[i] - u'0');
    }
    if (field[0] == u'-') {
        number = -number;
    }
    if (percent) {
        number = static_cast<std::int64_t>(total) * number / 100;
    }
    // Half the 32-bit range is the limit so that the sum of two fields, such as x + w, cannot
    // overflow.
    if (number < std::numeric_limits<std::int32_t>::min() / 2
        || number > std::numeric_limits<std::int32_t>::max() / 2) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
}

std::uint32_t DemoScopeTypes = 0;
std::uint8_t DemoGeneratorTypes = 0;

} // namespace

bool IsWindowPlacementValue(std::u16string_view value)
{
    if (SameTextAscii(value, u"FULL")) {
        return true;
    }
    const std::vector<WideString> fields = SplitString(value, u',');
    return (fields.size() == 2 || fields.size() == 4)
           && std::ranges::all_of(fields, [](const WideString &field) {
                  return PlacementField(field, 1000).has_value();
              });
}

TRect ApplyWindowPlacement(std::u16string_view value,
                           const TRect &bounds,
                           const TRect &workArea,
                           const TRect &desktop)
{
    if (SameTextAscii(value, u"FULL")) {
        return workArea;
    }
    TRect r = bounds;
    const std::vector<WideString> fields = SplitString(value, u',');
    const std::int32_t width = workArea.Width();
    const std::int32_t height = workArea.Height();
    if (fields.size() == 2) {
        const auto w = PlacementField(fields[0], width);
        const auto h = PlacementField(fields[1], height);
        if (!w || !h) {
            return bounds;
        }
        // With "800,50%" and a work area of 1920 x 1040 at 0,0 the size becomes 800 x 520, and
        // centring gives the edges 560, 260, 1360, 780.
        r.Right = r.Left + *w;
        r.Bottom = r.Top + *h;
        const std::int32_t left = workArea.Left + (width - r.Width()) / 2;
        const std::int32_t top = workArea.Top + (height - r.Height()) / 2;
        r = {left, top, left + r.Width(), top + r.Height()};
    } else if (fields.size() == 4) {
        const auto x = PlacementField(fields[0], width);
        const auto y = PlacementField(fields[1], height);
        const auto w = PlacementField(fields[2], width);
        const auto h = PlacementField(fields[3], height);
        if (!x || !y || !w || !h) {
            return bounds;
        }
        r = {*x, *y, *x + *w, *y + *h};
    }
    // An edge beyond the desktop's moves onto it, and the other keeps the window at least
    // `minimum` pixels long.
    const auto fit = [](std::int32_t &low,
                        std::int32_t &high,
                        std::int32_t deskLow,
                        std::int32_t deskHigh,
                        std::int32_t minimum) {
        // With a minimum of 300, -100 to 150 on a desktop of 0 to 1920 becomes 0 to 300, and -100
        // to 3000 becomes 0 to 1920. A window lying wholly inside keeps its size, even below the
        // minimum.
        if (low < deskLow) {
            low = deskLow;
            high = std::max(high, low + minimum);
        }
        if (high > deskHigh) {
            high = deskHigh;
            low = std::min(low, high - minimum);
        }
    };
    fit(r.Left, r.Right, desktop.Left, desktop.Right, 300);
    fit(r.Top, r.Bottom, desktop.Top, desktop.Bottom, 200);
    return r;
}

std::int32_t ObjectTreePanelWidth(std::int32_t stored, std::int32_t windowWidth) noexcept
{
    if (stored < ObjectTreeMinWidth) {
        return ObjectTreeDefaultWidth;
    }
    // In a window 800 wide a stored 900 becomes 770. The max keeps the limit at 30 in a window
    // only 40 wide, where the difference would be 10.
    const std::int32_t widest = std::max(windowWidth - ObjectTreeMinWidth, ObjectTreeMinWidth);
    return std::min(stored, widest);
}

bool IsNewerFileVersion(std::uint64_t fileVersion, std::uint64_t programVersion) noexcept
{
    constexpr std::uint64_t withoutBuild = 0xFFFFFFFFFFFF0000ull;
    // The comparison is signed, so a version with its top bit set ranks below one without it.
    return fileVersion != 0
           && static_cast<std::int64_t>(fileVersion & withoutBuild)
                  > static_cast<std::int64_t>(programVersion & withoutBuild);
}

void ComputeSupportedDemoTypes() noexcept
{
    DemoScopeTypes = 0;
    DemoGeneratorTypes = 0;
    for (int i = 0; i < ScopeTypeCount; ++i) {
        // 0x9C52 has bits 1, 4, 6, 10, 11, 12 and 15 set, so only those models get past this test.
        if ((SupportedDemoModels & (1u << i)) == 0) {
            continue;
        }
        const auto model = static_cast<TScopeType>(i);
        if (i != 0 && i < 32) {
            DemoScopeTypes |= 1u << i;
        }
        const auto generator = static_cast<int>(GeneratorTypeOf(model));
        // The mask has eight bits, hence the limit of 7; models that share a generator type would
        // just set the same bit again.
        if (generator != 0 && generator <= 7) {
            DemoGeneratorTypes = static_cast<std::uint8_t>(DemoGeneratorTypes | (1u << generator));
        }
    }
}

std::uint32_t SupportedDemoScopeTypes() noexcept
{
    return DemoScopeTypes;
}

std::uint8_t SupportedDemoGeneratorTypes() noexcept
{
    return DemoGeneratorTypes;
}

} // namespace kelvara
