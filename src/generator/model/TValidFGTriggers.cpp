/*
 * Fills and serves the trigger half of the per-part value table FValues. Part 0 belongs to FTrig
 * (index -1), the channels follow, and the trigger inputs come after them, so an index maps to
 * part index + 1. Slots 0 and 1 of that half hold the read and write masks that the getter and
 * setter test, so the masks must be filled before a trigger input can be read or written through
 * them.
 */
#include "common/FieldReplace.h"
#include "generator/model/TValidFG.h"
#include "generator/model/TValidFG_p.h"
#include "instruments/trigger/TTriggerInputSettings.h"

#include <bit>

namespace kelvara {

namespace idx = fg_index;

namespace {

// Trigger inputs: indices 0, 1, 2, 9 and 10 readable, 2 and 9 writable.
constexpr std::uint64_t InputCanRead = 0x607;
constexpr std::uint64_t InputCanWrite = 0x204;

} // namespace

void TValidFG::SetTriggerInputStartValues()
{
    using namespace valid_fg_detail;
    namespace tin = trigger_input_index;
    for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
        const auto part = static_cast<std::size_t>(FChannelCount + n + 1);
        const std::int64_t kinds = FTriggerInputLimits[static_cast<std::size_t>(n)].nTriggerKinds;
        std::uint64_t canRead = InputCanRead;
        std::uint64_t canWrite = InputCanWrite;
        if (kinds == 0) {
            canRead &= ~(B(tin::Kind) | B(tin::Kinds));
        }
        // Kind is a choice only when at least two kinds exist: with kinds 0b0100 it stays readable
        // but cannot be written, with 0b1100 it keeps both bits.
        if (std::popcount(static_cast<std::uint64_t>(kinds)) < 2) {
            canWrite &= ~B(tin::Kind);
        }
        FNativeSupports[part][2] = TSettingMask::FromBits(canRead);
        FNativeSupports[part][3] = TSettingMask::FromBits(canWrite);
        auto &values = FValues[part];
        values[TriggerHalf + 0] = static_cast<std::int64_t>(canRead);
        values[TriggerHalf + 1] = static_cast<std::int64_t>(canWrite);
        const int lowest = LowestSetBitIndex(static_cast<std::uint64_t>(kinds));
        if (lowest >= 0) {
            // The lowest available kind is the start value, so kinds 0b1100 starts Kind at 0b0100.
            values[TriggerHalf + static_cast<std::size_t>(tin::Kind)] = std::int64_t{1} << lowest;
        }
        values[TriggerHalf + static_cast<std::size_t>(tin::Kinds)] = kinds;
    }
}

HRESULT
TValidFG::GetTriggerIndexCurrent(TSettingIndex aSetting, std::int32_t nIndex, std::int64_t &value)
{
    using namespace valid_fg_detail;
    const HRESULT check = TCustomTriggerFG::GetTriggerIndexCurrent(aSetting, nIndex, value);
    // E_NOTIMPL from the base class leaves the request open and the table decides; other codes,
    // failures included, end it here.
    if (check != E_NOTIMPL) {
        return check;
    }
    const auto &values = FValues[static_cast<std::size_t>(nIndex + 1)];
    if ((static_cast<std::uint64_t>(values[TriggerHalf]) & B(aSetting)) == 0) {
        value = 0;
        return E_NOTIMPL;
    }
    value = values[TriggerHalf + static_cast<std::size_t>(aSetting)];
    return S_OK;
}

HRESULT
TValidFG::PutTriggerIndexCurrent(TSettingIndex aSetting, std::int32_t nIndex, std::int64_t value)
{
    using namespace valid_fg_detail;
    const HRESULT check = TCustomTriggerFG::PutTriggerIndexCurrent(aSetting, nIndex, value);
    if (check != E_NOTIMPL) {
        return check;
    }
    auto &values = FValues[static_cast<std::size_t>(nIndex + 1)];
    if ((static_cast<std::uint64_t>(values[TriggerHalf + 1]) & B(aSetting)) == 0) {
        return E_NOTIMPL;
    }
    const auto setting = static_cast<std::size_t>(aSetting);
    if (setting == 6 || setting == 7) {
        value &= values[TriggerHalf + 8]; // the available sources
    } else if (aSetting == trigger_input_index::Kind) {
        // Exactly one kind may be asked for. With kinds 0b0110, the value 0b0011 gives
        // E_INVALIDARG, while 0b1000 passes this test but is masked to 0 below and gives
        // E_NOTIMPL.
        if (!HasOneBit(static_cast<std::uint64_t>(value))) {
            return E_INVALIDARG;
        }
        value &= values[TriggerHalf + static_cast<std::size_t>(trigger_input_index::Kinds)];
        if (value == 0) {
            return E_NOTIMPL;
        }
    }
    std::int64_t &stored = values[TriggerHalf + setting];
    if (Replace(stored, value)) {
        const TSettingMask changed = TSettingMask::FromBits(B(aSetting));
        if (nIndex == -1) {
            FTrig->CurrentChanged(changed);
        } else if (nIndex >= FChannelCount) {
            FTriggerInputs->GetInputObject(nIndex - FChannelCount)->CurrentChanged(changed);
        }
    }
    return S_OK;
}

} // namespace kelvara
