// libFuzzer target: builds a validated instrument from arbitrary bytes (UTF-8) read as its
// description, as a saved setup could hand one over, then drives it: the first bytes pick a
// few writes (measure count, mode, sample frequency, record length, a channel's coupling
// and range, trigger kind and level), a start and two completed measurements. Any crash or
// sanitizer report is a finding, and so is
//  - a failure that is not an Exception (description errors, number conversion);
//  - a write that answers something other than the result codes of the write path;
//  - a settings object still holding its changes after a write or a completion.
// Built by KELVARA_FUZZER=ValidInstrumentFuzzer scripts/fuzz-chunks; not part of the test run.
#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "instruments/valid/TValidHW.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "valid instrument fuzzer: %s\n", what);
        std::abort();
    }
}

void CheckResult(HRESULT result)
{
    Check(result == S_OK || result == S_FALSE || result == S_VALUE_AT_LIMIT
              || result == E_INVALIDARG || result == E_NOTIMPL,
          "write result");
}

void CheckReleased(TCachedSettings *settings)
{
    Check(!settings || settings->HoldCount() == 0, "changes still held");
}

struct TSetUp
{
    TSetUp()
    {
        RegisterRangeVariantType();
        InitUnitTexts();
        SetCurrentMessageLoop(&Loop);
    }
    TManualMessageLoop Loop;
};

void Drive(TValidHW &hw, std::string_view choices)
{
    const auto pick = [&](std::size_t i) -> std::int64_t {
        return i < choices.size() ? static_cast<unsigned char>(choices[i]) : 0;
    };
    TCachedSettings &next = *hw.InstrumentSettingsObject(TSettingsGroup::sgNext);
    CheckResult(next.Put(instrument_index::Mode, pick(0) % 4));
    CheckResult(next.Put(instrument_index::SampleFrequency, pick(1) << (20 + pick(2) % 24)));
    CheckResult(next.Put(instrument_index::DataSize, pick(3) << (pick(4) % 20)));
    if (hw.GetChannelCount() > 0) {
        auto *channel = static_cast<TValidChannel *>(hw.ChannelObject(0));
        TCachedSettings &settings = *channel->ChannelSettingsObject(TSettingsGroup::sgNext);
        CheckResult(settings.Put(channel_index::Enabled, -1));
        CheckResult(settings.Put(channel_index::Coupling, pick(5) % 20));
        CheckResult(settings.Put(channel_index::Range, pick(6) << (24 + pick(7) % 16)));
        TCachedSettings &trigger = *channel->Trigger()->SettingsObject(TSettingsGroup::sgNext);
        CheckResult(trigger.Put(trigger_input_index::Kind, std::int64_t{1} << (pick(8) % 16)));
        CheckResult(trigger.Put(channel_trigger_index::Level, pick(9) << 44));
        CheckReleased(&settings);
    }
    CheckResult(next.Put(instrument_index::MeasureCount, pick(10) % 2 == 0 ? -1 : 2));
    for (int i = 0; i < 2; ++i) {
        hw.MeasurementReady();
        CheckReleased(hw.InstrumentSettingsObject(TSettingsGroup::sgCur));
    }
    CheckResult(next.Put(instrument_index::Mode, pick(11) % 3));
    CheckResult(hw.InstrumentSettingsObject(TSettingsGroup::sgCur)
                    ->Put(instrument_index::RemainingMeasureCount, 0));
    CheckReleased(&next);
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    static TSetUp setUp;
    const std::size_t split = size < 12 ? size : 12;
    const std::string_view choices(reinterpret_cast<const char *>(data), split);
    const std::string_view text(reinterpret_cast<const char *>(data) + split, size - split);
    TValidHW *hw = nullptr;
    try {
        hw = CreateObject<TValidHW>(Utf8ToWide(text));
    } catch (const Exception &) {
        return 0;
    }
    const TComPtr<IInterface> hold(hw->Self());
    try {
        Drive(*hw, choices);
    } catch (const Exception &) {
        Check(false, "exception while driving");
    }
    setUp.Loop.AdvanceTime(1000);
    return 0;
}
