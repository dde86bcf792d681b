/*
 * Answers what a graph should do when sources are dropped, toggled, connected or removed, without
 * keeping any state: the caller passes in the current situation and applies the answer itself. The
 * two instrument functions return an optional around a pointer, so an empty optional leaves the
 * followed instrument alone while a contained null means follow none. Angle reading goes in two
 * steps: AngleIndex turns a relative position into a sample index, and AngleSampleAt reads that
 * sample.
 */
#include "display/graph/core/GraphLineRules.h"

#include "common/SampleRoutines.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

bool GraphCanShowSource(TGraphType type,
                        bool hasLines,
                        TDomain domain,
                        std::uint32_t dataTypeSI) noexcept
{
    bool domainOk = false;
    switch (type) {
    case gtTime:
        domainOk = !hasLines || domain == TDomain::dmTime;
        break;
    case gtFrequency:
        domainOk = !hasLines || domain == TDomain::dmTime || domain == TDomain::dmFrequency;
        break;
    case gtXY:
        domainOk = domain != TDomain::dmFrequency;
        break;
    }
    return domainOk && (dataTypeSI & LineDataTypeMask) != 0;
}

TObjectPosition DropSide(std::int32_t x, const TRect &drawRect) noexcept
{
    // Widened before adding, since the sum of two large 32-bit coordinates could overflow.
    const std::int64_t middle = (static_cast<std::int64_t>(drawRect.Left) + drawRect.Right) / 2;
    return x < middle ? TObjectPosition::opLeft : TObjectPosition::opRight;
}

TObjectPosition ChannelSide(std::int32_t channelNr, std::int32_t channelCount)
{
    if (channelCount <= 0) {
        return TObjectPosition::opLeft;
    }
    // The 0.1 keeps a channel off an exact half, so its side does not hang on how Round treats
    // ties: of 4 channels, channel 1 gives 0.275 and goes left, channel 2 gives 0.525 and goes
    // right.
    return Round((channelNr + 0.1) / channelCount) == 0 ? TObjectPosition::opLeft
                                                        : TObjectPosition::opRight;
}

std::optional<double> CollectorDuration(std::int64_t dataSize, double sampleFrequency) noexcept
{
    const double seconds = static_cast<double>(dataSize) / sampleFrequency;
    // A zero frequency divides to infinity or NaN and a zero size gives 0; this test turns all of
    // them into none.
    if (!std::isfinite(seconds) || !(seconds > 0)) {
        return std::nullopt;
    }
    return seconds;
}

bool CollectorDurationMatches(double seconds, std::int64_t dataSize, double sampleFrequency)
{
    // The ratio is in percent: 2 s at 1000 Hz against 2010 samples gives 99.502, which rounds to
    // 100 and matches; against 1990 samples it gives 100.503, which rounds to 101 and does not.
    return Round(CheckedDivide(100 * seconds * sampleFrequency, static_cast<double>(dataSize)))
           == 100;
}

std::vector<std::int32_t>
ToggleRemovals(std::int32_t itemCount,
               std::int32_t lineCount,
               const std::function<bool(std::int32_t item, std::int32_t line)> &showsOnly)
{
    std::vector<std::int32_t> result;
    for (std::int32_t item = 0; item < itemCount; ++item) {
        for (std::int32_t line = lineCount - 1; line >= 0; --line) {
            // The list is searched first, so showsOnly is not asked again about a line already
            // taken. Indices count the lines before any removal and descend only within one item,
            // so 3, 1, 2 is a possible result.
            if (std::find(result.begin(), result.end(), line) == result.end()
                && showsOnly(item, line)) {
                result.push_back(line);
            }
        }
    }
    return result;
}

std::optional<std::int64_t> AngleIndex(double x, std::int64_t dataSize) noexcept
{
    if (dataSize <= 0 || std::isnan(x)) {
        return std::nullopt;
    }
    if (x == 1) {
        return dataSize - 1;
    }
    // Both limits are applied while the value is still a double, because casting one outside the
    // 64-bit range is undefined. With 10 samples, 0.34 gives index 3, while 0.97 rounds to 10 and
    // is cut to 9.
    const double scaled = std::nearbyint(x * static_cast<double>(dataSize));
    if (!(scaled > 0)) {
        return 0;
    }
    if (scaled >= static_cast<double>(dataSize - 1)) {
        return dataSize - 1;
    }
    return static_cast<std::int64_t>(scaled);
}

double AngleSampleAt(const void *data,
                     std::uint32_t dataType,
                     std::int64_t dataSize,
                     double rangeMin,
                     double rangeMax,
                     double x) noexcept
{
    const std::int32_t size = DataTypeSize(dataType);
    const std::optional<std::int64_t> index = AngleIndex(x, dataSize);
    if (data == nullptr || size <= 0 || !index) {
        return 0;
    }
    return SampleValueAt(data, static_cast<std::int32_t>(dataType), *index, rangeMin, rangeMax)
        .value_or(0);
}

std::optional<TObjectKey> InstrumentAfterConnect(TObjectKey current,
                                                 TObjectKey sourceInstrument,
                                                 std::span<const TObjectKey> shown)
{
    if (sourceInstrument == nullptr) {
        return std::nullopt;
    }
    if (current != nullptr) {
        // A second instrument ends the following: with A followed, connecting B gives a contained
        // null, and connecting A again gives no change.
        return sourceInstrument != current ? std::optional<TObjectKey>(nullptr) : std::nullopt;
    }
    const bool onlyThis = std::all_of(shown.begin(), shown.end(), [&](TObjectKey k) {
        return k == nullptr || k == sourceInstrument;
    });
    return onlyThis ? std::optional<TObjectKey>(sourceInstrument) : std::nullopt;
}

std::optional<TObjectKey> InstrumentAfterDisconnect(TObjectKey current,
                                                    TObjectKey sourceInstrument,
                                                    std::span<const TObjectKey> others)
{
    if (current != nullptr) {
        const bool stillShown = std::find(others.begin(), others.end(), current) != others.end();
        if (sourceInstrument == current && !stillShown) {
            return nullptr;
        }
        return std::nullopt;
    }
    if (sourceInstrument == nullptr) {
        return std::nullopt;
    }
    TObjectKey one = nullptr;
    // Null keys are passed over in the search for a single instrument: A, null, A gives A, while
    // A, B gives no change.
    for (TObjectKey k : others) {
        if (k == nullptr) {
            continue;
        }
        if (one != nullptr && k != one) {
            return std::nullopt;
        }
        one = k;
    }
    return one != nullptr ? std::optional<TObjectKey>(one) : std::nullopt;
}

TObjectKey AngleSourceAfterConnect(TObjectKey current, TObjectKey source, bool anotherShown)
{
    return current != nullptr || anotherShown ? nullptr : source;
}

TObjectKey AngleSourceAfterDisconnect(std::span<const TObjectKey> remaining)
{
    return remaining.size() == 1 ? remaining.front() : nullptr;
}

} // namespace kelvara
