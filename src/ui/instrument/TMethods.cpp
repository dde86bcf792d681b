/*
 * Turns clicks on setting-menu entries into writes to the next settings of the object an entry is
 * bound to. Most handlers take the entry from BoundItem, reach the settings through NextOf or
 * Query, and derive the value from the entry's Tag. Enumerated settings share WriteOrdinal, which
 * stores one bit per ordinal, and the two segment settings share a value dialog. The trigger
 * source handler writes several settings as one held change, because masks and trigger inputs
 * depend on each other. The remaining handlers close an instrument, move instruments out of a
 * combination, or select a special hardware function.
 */
#include "ui/instrument/TMethods.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "foundation/IHide.h"
#include "foundation/IJXObject.h"
#include "instruments/combined/ICombiInstrument.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/ISpecialHW.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TObjectSelectFrm.h"
#include "ui/instrument/TMethods_p.h"
#include "ui/instrument/TSpecialHEXForm.h"
#include "ui/instrument/TriggerSourceForm.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <vector>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_ExtractInstrument = 0x1002A5;
constexpr std::uint32_t JXID_SpecialFunction = 0x10011B;
constexpr std::uint32_t JXID_SegmentCount = 0x10011E;
constexpr std::uint32_t JXID_SegmentSize = 0x10011F;
constexpr TSettingIndex TriggerCondition = TSettingIndex::si21;

// Ordinal 3 gives 8. The shift is made unsigned so that ordinal 63 can reach the top bit, and a
// tag outside 0..63 gives 0 instead of an out-of-range shift.
std::int64_t OrdinalBit(std::int64_t tag)
{
    return tag >= 0 && tag < 64 ? static_cast<std::int64_t>(std::uint64_t{1} << tag) : 0;
}

// The value of an enumerated setting: the bit of the entry's ordinal.
template <class I>
void WriteOrdinal(TJxMenuItemEx &sender, TSettingIndex index)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    // The template argument picks the interface whose next settings receive the bit, so one body
    // serves instrument, channel and trigger entries.
    if (const TComPtr<ISettings> next = NextOf<I>(item)) {
        Write(*next, index, OrdinalBit(item.Tag));
    }
}

// Writes the segment setting of `kind` of the next special settings through a value dialog.
void EditSegmentSetting(TJxMenuItemEx &sender, std::int32_t kind, std::uint32_t caption)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISpecialHW> special = Query<ISpecialHW>(item.IFace());
    if (!special) {
        return;
    }
    const TComPtr<ISpecialSettings> next = special->GetNextSpecialSettings();
    if (!next) {
        return;
    }
    // The setting index is not fixed here: the driver's special settings answer with a mask for
    // this kind, and the position of its lowest set bit is the index. A lowest bit of 5 means
    // setting 5; a negative result ends the handler before a dialog opens.
    const int bit = LowestSetBitIndex(next->GetSegmentSettingMask(kind).Bits());
    if (bit < 0) {
        return;
    }
    const auto index = static_cast<TSettingIndex>(bit);
    // Read before the dialog is built, since the present value is its starting text; a setting
    // that cannot be read opens no dialog.
    const std::optional<std::int64_t> value = Read(*next, index);
    if (!value) {
        return;
    }
    TEditForm form;
    form.Caption = UITexts.GetItem(caption);
    form.ValidateType = TValidateType::vtInteger;
    form.Min = 0;
    form.Max = 100;
    form.EditText = IntToStr(*value);
    if (form.ShowModal() == mrOk) {
        Write(*next, index, StrToIntEx(form.EditText));
    }
}

} // namespace

// The Tag is the count itself and is stored as it stands: 4 is written as 4, where WriteOrdinal
// would store 16.
void TMethods::ChannelCountChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    if (const TComPtr<ISettings> next = NextOf<IInstrument>(item)) {
        Write(*next, ins::ChannelCount, item.Tag);
    }
}

void TMethods::ModeChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    WriteOrdinal<IInstrument>(sender, ins::Mode);
}

void TMethods::ClockChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    WriteOrdinal<IInstrument>(sender, ins::ClockSource);
}

void TMethods::ResolutionModeChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    // The mark is set before the write and does not depend on it, so it is set even when the bound
    // object has no next settings.
    BoundItem(sender).SetChecked(true);
    WriteOrdinal<IInstrument>(sender, ins::ResolutionMode);
}

void TMethods::ResolutionChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    item.SetChecked(true);
    const TComPtr<ISettings> next = NextOf<IInstrument>(item);
    // The Tag is a position in the Resolutions list, not a resolution; the entry found there is
    // what goes into the setting. A negative Tag has no position and writes nothing.
    if (next && item.Tag >= 0) {
        Write(*next, ins::Resolution, Read(*next, ins::Resolutions, item.Tag));
    }
}

void TMethods::CouplingChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    WriteOrdinal<IChannel>(sender, chn::Coupling);
}

void TMethods::RangeChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IChannel>(item);
    if (!next) {
        return;
    }
    // Tag 0 is taken by automatic ranging, so list positions are shifted by one: Tag 1 selects
    // entry 0 of Ranges, Tag 3 entry 2.
    if (item.Tag != 0) {
        Write(*next, chn::Range, Read(*next, chn::Ranges, item.Tag - 1));
    } else if (const std::optional<std::int64_t> automatic = Read(*next, chn::AutoRanging)) {
        // A toggle: 0 becomes 1 and any other value becomes 0. It needs the present state, so a
        // setting that cannot be read is left alone.
        Write(*next, chn::AutoRanging, std::int64_t{*automatic == 0 ? 1 : 0});
    }
}

void TMethods::TriggerKindChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    WriteOrdinal<ITrigger>(sender, TriggerKind);
}

void TMethods::TriggerConditionChange(TJxMenuItemEx &sender)
{
    WriteOrdinal<ITrigger>(sender, TriggerCondition);
}

void TMethods::TriggerSourceChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const auto tag = static_cast<std::int32_t>(item.Tag);
    // Handled before the changes are held, so that no hold is in force while the dialog is open.
    if (tag == trigger_source_tag::Dialog) {
        (void)ShowTriggerSourceDialog(item.IFace(), 300, 200);
        return;
    }
    const TComPtr<ISettings> next = NextOf<ITrigger>(item);
    if (!next) {
        return;
    }
    // Held before the first input or mask write. The local guard releases the hold on every way
    // out, including the early return for an unknown tag and an exception, and it is destroyed
    // before the pointer it refers to.
    next->HoldChanges();
    struct TRelease
    {
        ISettings &Settings;
        ~TRelease() { Settings.ReleaseChanges(); }
    } release{*next};

    const TComPtr<ITriggerInputs> inputs = Query<ITriggerInputs>(item.IFace());
    // -1 tells TriggerSourceWrite that the object has no trigger inputs at all, as opposed to a
    // count of 0; the loop in writeInputs then runs zero times.
    const std::int32_t inputCount = inputs ? inputs->GetCount() : -1;
    const auto writeInputs = [&](const TTriggerSourceWrite &write) {
        for (std::int32_t i = 0; i < inputCount; ++i) {
            const TComPtr<ITriggerInput> input = inputs->GetInput(i);
            const TComPtr<ISettings> inputNext = input ? input->GetNext() : nullptr;
            if (inputNext) {
                Write(*inputNext,
                      trigger_input_index::Used,
                      std::int64_t{write.InputsUsed[static_cast<std::size_t>(i)] ? 1 : 0});
            }
        }
    };
    // The masks are passed as 0 because they are not known yet for input tags; this first result
    // serves to reject an unknown tag and to say which inputs are used.
    std::optional<TTriggerSourceWrite> write = TriggerSourceWrite(tag, inputCount, 0, 0);
    if (!write) {
        return;
    }
    if (tag >= trigger_source_tag::FirstInput) {
        // The inputs first: the masks are read back as the inputs left them.
        writeInputs(*write);
        // Computed again, now from the masks as read after the input writes, so that the final OR
        // and AND values build on the present ones and not on the zeros of the first call.
        write = TriggerSourceWrite(tag,
                                   inputCount,
                                   Read(*next, trg::SourceOR).value_or(0),
                                   Read(*next, trg::SourceAND).value_or(0));
        Write(*next, trg::SourceOR, write->SourceOR);
        Write(*next, trg::SourceAND, write->SourceAND);
        return;
    }
    // For the other tags the result does not start from masks read back, so the masks are written
    // first and the inputs follow.
    Write(*next, trg::SourceOR, write->SourceOR);
    Write(*next, trg::SourceAND, write->SourceAND);
    writeInputs(*write);
}

void TMethods::CloseInstrument(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    const TComPtr<IHideNotify> hide = Query<IHideNotify>(BoundItem(sender).IFace());
    if (hide) {
        hide->HideNotify();
    }
}

void TMethods::ExtractInstrument(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    const TComPtr<ICombiInstrument> combi = Query<ICombiInstrument>(BoundItem(sender).IFace());
    if (!combi) {
        return;
    }
    // Declared outside the block so that the picked instruments stay referenced until the picker
    // is gone and the update has ended.
    std::vector<TComPtr<IInstrument>> picked;
    {
        TObjectSelectFrm picker;
        picker.Caption = UITexts.GetItem(JXID_ExtractInstrument);
        for (std::int32_t i = 0; i < combi->GetInstrumentCount(); ++i) {
            // An instrument without IJXObject cannot be shown in the picker and is left out; if
            // that leaves no row, the dialog is not opened.
            if (const TComPtr<IJXObject> object = Query<IJXObject>(combi->GetInstrument(i).Get())) {
                picker.Add(object.Get());
            }
        }
        if (picker.ListView().empty() || picker.ShowModal() != mrOk) {
            return;
        }
        // Counted first: each hide below takes its row out of the picker and may drop the
        // combination's reference.
        for (IInterface *identity : picker.CheckedObjects()) {
            if (TComPtr<IInstrument> instrument = Query<IInstrument>(identity)) {
                picked.push_back(std::move(instrument));
            }
        }
        combi->BeginUpdate();
        // Ends the update when the block is left, also by an exception. Being declared after the
        // picker, it runs before the picker is destroyed, and in any case before the count is
        // tested below.
        struct TEndUpdate
        {
            ICombiInstrument &Combi;
            ~TEndUpdate() { Combi.EndUpdate(); }
        } endUpdate{*combi};
        for (const TComPtr<IInstrument> &instrument : picked) {
            // The instrument announces its end to its present holders first and is entered in the
            // device list afterwards; the reverse order would let the notice reach the new entry
            // too.
            if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(instrument.Get())) {
                hide->HideNotify();
            }
            GetDeviceList().Add(
                std::make_unique<TDeviceListItemUnknownOrigin>(instrument.Get(), nullptr));
        }
    }
    // Tested after EndUpdate, so the count is taken with the update closed.
    if (combi->GetInstrumentCount() == 0) {
        if (const TComPtr<IHide> hide = Query<IHide>(combi.Get())) {
            hide->Hide();
        }
    }
}

void TMethods::InstrumentSetHEX(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    const TComPtr<ISpecialHW> special = Query<ISpecialHW>(BoundItem(sender).IFace());
    if (!special) {
        return;
    }
    TSpecialHEXForm form(nullptr, special.Get());
    form.setWindowTitle(ToQString(UITexts.GetItem(JXID_SpecialFunction)));
    if (form.ShowModal() != mrOk) {
        return;
    }
    // The next settings are fetched only after the dialog was accepted, so a cancelled dialog does
    // not touch them.
    if (const TComPtr<ISpecialSettings> next = special->GetNextSpecialSettings()) {
        next->SetHEXFunction(form.SelectedHEXID());
    }
}

void TMethods::InstrumentSegmentCount(TJxMenuItemEx &sender)
{
    // Kind 1 selects the segment count in GetSegmentSettingMask; kind 2, used below, selects the
    // segment size.
    EditSegmentSetting(sender, 1, JXID_SegmentCount);
}

void TMethods::InstrumentSegmentSize(TJxMenuItemEx &sender)
{
    EditSegmentSetting(sender, 2, JXID_SegmentSize);
}

} // namespace kelvara
