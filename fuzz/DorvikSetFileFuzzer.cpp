// libFuzzer target for the setting files of the older Dorvik software from outside: the
// input is read as 8-bit ini text and planned as an import into an instrument of 1 to 4
// channels, settings-only or with data, with or without a graph; every comment is then
// placed on a draw rectangle. Any crash or sanitizer report is a finding, and so is
//  - a plan with more channels than the file or the instrument has;
//  - a record length below 1 or a data size below 1 in a plan that is carried out;
//  - post samples outside 0 .. record length, a trigger level, a scroll or an axis range
//    that is no finite number;
//  - a comment with no text line placed at all, or a pointer line of a centred comment.
// Input layout: byte 0 holds flags (bits 0-1: channels - 1, bit 2: settings only, bit 3:
// with graph), the rest is the ini text.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=DorvikSetFileFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "files/import/DorvikSetFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

void CheckFinite(double value, const char *what)
{
    if (!std::isfinite(value)) {
        Finding(what);
    }
}

void Check(const TDorvikSetPlan &plan, std::int32_t channels)
{
    if (plan.Count > plan.FileChannels || plan.Count > channels
        || plan.Channels.size() != static_cast<std::size_t>(plan.Count)) {
        Finding("more channels planned than the file or the instrument has");
    }
    if (plan.Result == DorvikImportNotCompatible || plan.Result == DorvikImportNoChannels) {
        return;
    }
    if (plan.RecordLength < 1 || plan.DataSize < 1) {
        Finding("a record length or data size below 1");
    }
    if (!(plan.PostSamples >= 0 && plan.PostSamples <= double(plan.RecordLength))) {
        Finding("post samples outside the record");
    }
    CheckFinite(plan.ScrollRange.Low, "scroll range");
    CheckFinite(plan.ScrollRange.High, "scroll range");
    CheckFinite(plan.Cursor0, "cursor");
    CheckFinite(plan.Cursor1, "cursor");
    CheckFinite(DorvikPreSamples(plan.PostSamples, plan.DataSize), "pre samples");
    for (const TDorvikChannelPlan &channel : plan.Channels) {
        CheckFinite(channel.TriggerLevel, "trigger level");
        CheckFinite(channel.TriggerHysteresis, "trigger hysteresis");
        CheckFinite(channel.AxisRange.Low, "axis range");
        CheckFinite(channel.AxisRange.High, "axis range");
    }
    const TDorvikTextMeasurer measurer{
        [](std::u16string_view text) { return std::int32_t(text.size() % 1000) * 6; },
        [](std::u16string_view) { return 13; }};
    const TRect draw{30, 20, 830, 520};
    for (const TDorvikComment &comment : plan.Comments) {
        const TDorvikCommentPlace place =
            DorvikCommentPlace(comment, measurer, draw, plan.PreviousWidth, plan.PreviousHeight);
        if (place.Width <= 0 || place.Height <= 0) {
            Finding("a comment without size");
        }
        if (place.X == -1 && place.Y == -1 && place.PointerEnd.has_value()) {
            Finding("a pointer line of a centred comment");
        }
    }
    (void)plan.MeasurementTime(45000);
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size < 1) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const std::int32_t channels = (flags & 3) + 1;
    TMemIniFile ini;
    ini.SetText(AnsiToWide(std::string(reinterpret_cast<const char *>(data + 1), size - 1)));
    try {
        const TDorvikSetPlan plan =
            ReadDorvikSetPlan(ini,
                              std::vector<double>(std::size_t(channels), 0.5),
                              (flags & 4) != 0,
                              (flags & 8) != 0);
        Check(plan, channels);
    } catch (const Exception &) {
        Finding("the plan of a setting file raised");
    }
    return 0;
}
