// libFuzzer target for files handed to the file load dispatcher: the input is read as the
// text of an older Dorvik settings file (its channel count) and as a chunk file whose first
// form is dispatched with every load switch, a desktop taking its first setting form of
// the switch's device kind. Any crash or sanitizer report is a finding, and so is
//  - a channel count other than 2 or 4;
//  - a device target for a form that is no setting form, or a device index below "all";
//  - a form that fits "l" but is reported as mismatching, or a desktop that fits a
//    device switch;
//  - more than one form, or a form of another type, taken out of a desktop.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=FileLoadRulesFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/FileLoadRules.h"
#include "chunkfiles/IFFPathSelect.h"
#include "chunkfiles/IFFRoutines.h"

#include <array>
#include <span>
#include <string>

namespace kelvara {
namespace {

using fuzz::Finding;

constexpr std::array<std::u16string_view, 12> Switches{
    u"l", u"L", u"d", u"s0", u"s1", u"s5", u"sa", u"g0", u"GA", u"sg", u"s-1", u"x"};

void Dispatch(TIFFStream *iff, PChunkItem root)
{
    const PChunkItem first = root->pDeeper;
    if (first == nullptr) {
        return;
    }
    for (const std::u16string_view loadSwitch : Switches) {
        const TFormLoadDecision decision = DecideFormLoad(first->sTypeID, loadSwitch);
        const bool settingForm =
            first->sTypeID == DeviceKinds[0].FormType || first->sTypeID == DeviceKinds[1].FormType;
        if (decision.Target == TFormLoadTarget::fltDeviceForm
            && (!settingForm || decision.DeviceIndex < DeviceIndexAll)) {
            Finding("a device target that does not fit the form");
        }
        if (decision.Target == TFormLoadTarget::fltMismatch
            && (loadSwitch == u"l" || loadSwitch == u"L")) {
            Finding("a form that does not load with l");
        }
        // The switches compare without regard to case.
        if (first->sTypeID == kDesktopFormID && loadSwitch != u"l" && loadSwitch != u"L"
            && loadSwitch != u"d"
            && decision.Target != TFormLoadTarget::fltMismatch) {
            Finding("a desktop that loads with a device switch");
        }
        const std::int32_t kind = FirstDeviceKindIn(loadSwitch);
        if (first->sTypeID != kDesktopFormID || kind < 0) {
            continue;
        }
        const TFourChars type = DeviceKinds[static_cast<std::size_t>(kind)].FormType;
        const std::vector<PChunkItem> found =
            IFFPathSelect(iff,
                          std::span<const PChunkItem>(&root, 1),
                          "//RIFF" + std::string(type.Chars.data(), 4) + "[1]");
        if (found.size() > 1 || (found.size() == 1 && found.front()->sTypeID != type)) {
            Finding("a setting form taken out of a desktop that is not the first of its kind");
        }
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    const std::int32_t channels =
        DorvikChannelCountOf(std::string_view(reinterpret_cast<const char *>(data), size));
    if (channels != 2 && channels != 4) {
        Finding("a Dorvik channel count other than 2 or 4");
    }
    fuzz::LoadChunkStream(data, size, Dispatch);
    return 0;
}
