/*
 * Builds the property items for one trigger's settings and keeps them in step with pending edits.
 * Register picks the items from the natively writable settings and gives them their value limits.
 * HookNext then ties the object to the settings' OnChanging event, where Changing reads the
 * pending mask, runs Update on it and hands the same mask to the follow-up. Items are addressed by
 * prefix plus member name, so the names in both tables must agree.
 */
#include "instruments/trigger/TriggerItems.h"

#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "platform/rtl/TPublishedObject.h"

namespace kelvara {

namespace {

// Ties a bit of the settings masks to the published property of that name and the text shown for
// it.
struct TChannelTriggerItem
{
    int Bit;
    const char *Name;
    std::uint32_t TextID;
};
// Registration order.
constexpr TChannelTriggerItem ChannelTriggerItems[] = {
    {2, "Used", 0x10034D},
    {9, "Kind", 0x10007D},
    {24, "LevelMode", 0x1003CA},
    {11, "Level", 0x100075},
    {12, "Hysteresis", 0x100078},
    {19, "Level2", 0x100343},
    {20, "Hysteresis2", 0x100344},
    {25, "HysteresesSymmetrical", 0x1003D4},
    {21, "Condition", 0x100341},
    {16, "ConditionTime", 0x100342},
    {23, "ConditionTime2", 0x1003C2},
};
// Kind, levels, hystereses, conditions and condition times.
constexpr std::uint64_t DetailedBits = 0xB91A00;
constexpr double Levels[] = {0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125};
constexpr double Hystereses[] = {0.5, 0.375, 0.25, 0.125, 0.0625, 0.05, 0.025};

// Enabled by the can-write bit; the value reports in this order.
struct TUpdate
{
    // Bits 10 and 22 have no item of their own: they report an attribute of Kind and of Condition.
    int Bit;
    const char *Name;
    const char *Attribute; // nil: a change of the value
};
constexpr TUpdate Updates[] = {
    {2, "Used", nullptr},
    {9, "Kind", nullptr},
    {10, "Kind", "Kinds"},
    {24, "LevelMode", nullptr},
    {11, "Level", nullptr},
    {12, "Hysteresis", nullptr},
    {19, "Level2", nullptr},
    {20, "Hysteresis2", nullptr},
    {25, "HysteresesSymmetrical", nullptr},
    {21, "Condition", nullptr},
    {22, "Condition", "Conditions"},
    {16, "ConditionTime", nullptr},
    {23, "ConditionTime2", nullptr},
};

bool HasBit(TSettingMask mask, int bit) noexcept
{
    return (mask.Bits() >> bit) & 1;
}

} // namespace

TTriggerItems::TTriggerItems(TJxInterfaceItemListObject &items,
                             TCachedSettings &next,
                             std::string prefix)
    : FItems(items)
    , FNext(next)
    , FPrefix(std::move(prefix))
{}

void TTriggerItems::Register(const WideString &usedName, TUICategory &category)
{
    const TSettingMask writable = FNext.GetNativeSupportsSet();
    // Bits 2, 24 and 25 lie outside DetailedBits, so a trigger with only Used and LevelMode
    // writable still gets just the Used item.
    if ((writable.Bits() & DetailedBits) == 0) {
        if (HasBit(writable, 2)) {
            FItems.RegisterInterfaceItem(&FNext, Name("Used"), usedName, category--);
        }
        return;
    }
    for (const TChannelTriggerItem &item : ChannelTriggerItems) {
        // Skipped items leave category alone: starting from 10, with only Used, Kind and Level
        // passing, they take 10, 9 and 8 and the caller gets 7 back.
        if (!HasBit(writable, item.Bit) || !FindPublishedProperty(FNext, item.Name)) {
            continue;
        }
        auto *property = dynamic_cast<TJxPropertyObject *>(
            FItems.RegisterInterfaceItem(&FNext, Name(item.Name), item.TextID, category--));
        // The category has been counted down even so; only the attributes below are passed over.
        if (!property) {
            continue;
        }
        if (item.Bit == 11 || item.Bit == 19) {
            property->AddAttributeAllowedSet(std::span<const double>(Levels));
        } else if (item.Bit == 12 || item.Bit == 20) {
            property->AddAttributeAllowedSet(std::span<const double>(Hystereses));
            property->AddAttributeIntDecimalCount(2, /*bReplaceIfPresent=*/true);
        } else if (item.Bit == 16 || item.Bit == 23) {
            property->AddAttributeJxUnit(GlobalUnitText(SecondsUnitID), true);
            property->AddAttributeFloatMin(0, true);
            property->AddAttributeFloatMax(8388608, true);
        }
    }
}

void TTriggerItems::Update(TSettingMask changes)
{
    if (HasBit(changes, 1)) {
        // Register settled by the native set which items exist; the present set decides here only
        // whether they are enabled.
        const TSettingMask writable = FNext.GetSupportsSet();
        for (const TChannelTriggerItem &item : ChannelTriggerItems) {
            if (item.Bit != 24) {
                FItems.SetEnabled(Name(item.Name), HasBit(writable, item.Bit));
            }
        }
    }
    for (const TUpdate &update : Updates) {
        if (!HasBit(changes, update.Bit)) {
            continue;
        }
        if (update.Attribute) {
            FItems.AttributeChanged(Name(update.Name), update.Attribute);
        } else {
            FItems.Changed(Name(update.Name));
        }
    }
}

void TTriggerItems::HookNext(TDelegate<void(TSettingMask)> after)
{
    // Stored before the hook goes in, so the first event already finds it. The hook refers to this
    // object, which must neither move nor die while the settings can still fire it.
    FAfter = after;
    FNext.SetOnChanging(TNotifyEvent(this, &TTriggerItems::Changing));
}

void TTriggerItems::Changing(TObject * /*sender*/)
{
    const TSettingMask changes = FNext.PendingChanges();
    // The items are brought up to date first, so the follow-up runs after their reports.
    Update(changes);
    if (FAfter) {
        FAfter(changes);
    }
}

} // namespace kelvara
