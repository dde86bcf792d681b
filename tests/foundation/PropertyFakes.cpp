/*
 * Supplies the settings objects, the item factory and the base fixture on which the property tests
 * rest. The published tables let items find a member of the settings by name and read, write or
 * run it; setters then call the OnSet hook, through which a test can announce changes or interfere
 * in mid-run. The factory owns the items it creates, and the fixture fills the global text tables
 * for each test and resets them afterwards.
 */
#include "PropertyFakes.h"

#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "foundation/EnumItemInfo.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>

namespace kelvara::test {

// Both limits are checked before anything is stored, so a rejected value changes nothing and calls
// no hook. A level of exactly LevelLimit or -1000 is accepted. The hook runs last and already sees
// the new value.
void TSettings::SetLevel(double value)
{
    if (value > LevelLimit) {
        throw EInvalidOp();
    }
    if (value < -1000) {
        throw EConvertError(std::string_view("out of range"));
    }
    FLevel = value;
    if (OnSet) {
        OnSet(*this, "Level");
    }
}

void TSettings::Execute()
{
    // Counted first and failing last, so a failing run still shows in Executed and still calls the
    // hook.
    ++Executed;
    if (OnSet) {
        OnSet(*this, "Execute");
    }
    if (FailExecute) {
        throw EInvalidOp();
    }
}

void TSettings::SetCount(std::int32_t value)
{
    FCount = value;
    // Called on each write, even when the value is the same as before.
    if (OnSet) {
        OnSet(*this, "Count");
    }
}

namespace {

// The first argument is what is read and the second what is written. Only Count and Level write
// through a setter; the others store straight into the field and never call OnSet.
constexpr TPublishedProperty SettingsProperties[] = {
    PublishedProperty<&TSettings::FRatio, &TSettings::FRatio>("Ratio", TypeInfoPercentage),
    PublishedProperty<&TSettings::FPhase, &TSettings::FPhase>("Phase", TypeInfoAngle),
    PublishedProperty<&TSettings::FSamples, &TSettings::FSamples>("Samples", TypeInfoDataSize),
    PublishedProperty<&TSettings::FCount, &TSettings::SetCount>("Count", TypeInfoInteger),
    PublishedProperty<&TSettings::FLevel, &TSettings::SetLevel>("Level", TypeInfoDouble),
    PublishedProperty<&TSettings::FSingle, &TSettings::FSingle>("Single", TypeInfoSingle),
    PublishedProperty<&TSettings::FFlag, &TSettings::FFlag>("Flag", TypeInfoBoolean),
    PublishedProperty<&TSettings::FCoupling, &TSettings::FCoupling>("Coupling", TypeInfoCoupling),
    PublishedProperty<&TSettings::FInputs, &TSettings::FInputs>("Inputs", TypeInfoCouplings),
    PublishedProperty<&TSettings::FCouplings, &TSettings::FCouplings>("Couplings",
                                                                      TypeInfoCouplings),
    PublishedProperty<&TSettings::FName, &TSettings::FName>("Name", TypeInfoWideString),
    PublishedProperty<&TSettings::FAny, &TSettings::FAny>("Any", TypeInfoVariant),
    PublishedProperty<&TSettings::FColor, &TSettings::FColor>("Color", TypeInfoColor),
    PublishedProperty<&TSettings::FCardinal, &TSettings::FCardinal>("Cardinal", TypeInfoCardinal),
    PublishedProperty<&TSettings::FNegative, &TSettings::FNegative>("Negative", TypeInfoNegative),
    PublishedProperty<&TSettings::FLarge, &TSettings::FLarge>("Large", TypeInfoInt64),
};
// Same name as in TSettings but another type, for testing that items of different types do not
// merge.
constexpr TPublishedProperty OtherSettingsProperties[] = {
    PublishedProperty<&TOtherSettings::FLevel, &TOtherSettings::FLevel>("Level", TypeInfoInteger),
};
constexpr TPublishedMethod SettingsMethods[] = {PublishedMethod<&TSettings::Execute>("Execute")};

} // namespace

// The link to TObject's table makes inherited members reachable, and constinit guarantees
// initialization before any dynamic initializer runs.
constinit const TPublishedClass TSettings::Published{
    &TObject::Published, SettingsProperties, SettingsMethods};

constinit const TPublishedClass TOtherSettings::Published{&TObject::Published,
                                                          OtherSettingsProperties};

TItemFactory::TItemFactory()
    : FOwner(CreateObject<TJXObject>())
    , FHoldOwner(FOwner->Self())
    , FList(CreateObject<TProbe>(FOwner->Self()))
{}

TItemFactory::~TItemFactory()
{
    // The items were created with the list as their parent, so they go before the list, and the
    // list before its owner. Calling this class's Free here would erase from FItems while the loop
    // walks it.
    for (TOwnInterfacedObject *item : FItems) {
        item->Free();
    }
    FList->Free();
    FOwner->Free();
}

TJxPropertyObject *TItemFactory::Property(TObject &target, std::string name)
{
    // The returned pointer is not owned by the caller. To end an item early, use Free of this
    // factory, or the destructor would free it a second time.
    auto *item = CreateObject<TJxPropertyObject>(&target, std::move(name), u"", FList->Self(), 0);
    FItems.push_back(item);
    return item;
}

TJxActionObject *TItemFactory::Action(TSettings &target, std::string name)
{
    auto *item = CreateObject<TJxActionObject>(&target, std::move(name), u"", FList->Self(), 0);
    FItems.push_back(item);
    return item;
}

void TItemFactory::Free(TOwnInterfacedObject *item)
{
    // Forgotten before it is freed, so the destructor cannot meet a dead pointer.
    std::erase(FItems, item);
    item->Free();
}

std::vector<std::string> ItemNames(IJxInterfaceItemList *list)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        names.push_back(list->GetInterfaceItem(i)->GetItemName());
    }
    return names;
}

TPresentationTest::TPresentationTest()
{
    // Starting from empty tables keeps texts of an earlier test from showing up in this one.
    for (TJXIDWideStrings *table : {&UITexts, &EnglishTexts}) {
        *table = TJXIDWideStrings();
        table->AddItem(0x1000A7, u"%");
        table->AddItem(0x1000A8, u"°");
        table->AddItem(0x10006A, u"Sa");
        table->AddItem(0x1000A4, u"V");
    }
    InitUnitTexts();
    UITexts.AddItem(JXID_Mixed, u"Mixed");
    UITexts.AddItem(JXID_On, u"On");
    UITexts.AddItem(JXID_Off, u"Off");
    UITexts.AddItem(JXID_Custom, u"Custom");
    UITexts.AddItem(JXID_Alias, u"Auto");
    // Indexed by the ordinal of the enum value: 0 is DC, 1 AC, 2 GND and 3 Off.
    const std::uint32_t couplingIDs[] = {0x100600, 0x100601, 0x100602, 0x100603};
    UITexts.AddItem(0x100600, u"DC");
    UITexts.AddItem(0x100601, u"AC");
    UITexts.AddItem(0x100602, u"GND");
    UITexts.AddItem(0x100603, u"Off");
    // Registrations last for the process; the first one stays, so repeating them is harmless.
    RegisterEnumItemTextIDs(&TypeInfoCoupling, couplingIDs);
    // Lists ordinals in display order, so a set of AC and Off reads as Off, AC.
    const std::uint32_t order[] = {3, 2, 1, 0};
    RegisterEnumItemOrder(&TypeInfoCoupling, order);
}

TPresentationTest::~TPresentationTest()
{
    // Undoes InitUnitTexts while the tables are still filled, in reverse of the setup.
    DoneUnitTexts();
    UITexts = TJXIDWideStrings();
    EnglishTexts = TJXIDWideStrings();
}

} // namespace kelvara::test
