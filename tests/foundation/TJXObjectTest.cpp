/*
 * Checks the numbering and naming of TJXObject and two helpers, the GUID list and the number
 * table. Objects are numbered per class identifier: a new one takes the last number in use plus
 * one, and destruction gives its number back. The display names are then built from name, short
 * name, alias and number, depending on flags. The expected numbers need a fresh start, so each
 * test has to end its objects before the next one runs.
 */
#include "foundation/TJXObject.h"

#include "common/TextTable.h"
#include "foundation/TGUIDList.h"
#include "foundation/TObjectNumbers.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kelvara {
namespace {

// Ends the object through Free, which keeps its normal end, instead of a plain delete.
struct TFreeObject
{
    void operator()(TOwnInterfacedObject *object) const noexcept { object->Free(); }
};
template <class T>
using TFreedOnExit = std::unique_ptr<T, TFreeObject>;

template <class T, class... Args>
TFreedOnExit<T> Make(Args &&...args)
{
    return TFreedOnExit<T>(CreateObject<T>(std::forward<Args>(args)...));
}

// Without an identifier of its own: shares TJXObject's numbers.
class TPlain : public TJXObject
{
public:
    using TJXObject::TJXObject;
};

// Its own identifier gives it its own series of numbers. Classes derived from it without one, such
// as TRecording and TPreset, share that series.
class TNumbered : public TJXObject
{
public:
    KELVARA_CLASS_GUID("{5B0C1B7E-3D1F-4C39-9E51-0A4D2B6C7F10}")
    using TJXObject::TJXObject;
};

class TRecording : public TNumbered
{
public:
    std::string Steps;
    std::uint32_t NumberDuringSetUp = 0;

protected:
    void CreateSubObjects() override
    {
        Steps += "create;";
        // Read during set-up to show that the number is already assigned when sub-objects are
        // created.
        NumberDuringSetUp = GetNumber();
    }
    void InitSubObjects() override { Steps += "init;"; }
    void AfterInitialize() override { Steps += "after;"; }
};

// Sets its number in the constructor, as objects restored with saved numbers do.
class TPreset : public TNumbered
{
public:
    TPreset() { SetNumber(7); }
};

TEST(TJXObject, NumbersPerClassAndTheirReuse)
{
    auto a = Make<TPlain>();
    auto b = Make<TPlain>();
    auto own = Make<TNumbered>();
    EXPECT_EQ(a->GetNumber(), 1u);
    EXPECT_EQ(b->GetNumber(), 2u);
    EXPECT_EQ(own->GetNumber(), 1u);

    auto c = Make<TPlain>();
    EXPECT_EQ(c->GetNumber(), 3u);
    c.reset();
    // 3 was the highest number and came back, so it is handed out again. The temporary object
    // returns it at the end of the statement.
    EXPECT_EQ(Make<TPlain>()->GetNumber(), 3u);
    // 1 returned while 2 and 3 live: the next is the last handed out plus one.
    a.reset();
    auto d = Make<TPlain>();
    EXPECT_EQ(d->GetNumber(), 3u);
    auto e = Make<TPlain>();
    EXPECT_EQ(e->GetNumber(), 4u);
    b.reset();
    d.reset();
    e.reset();
    // With 2, 3 and 4 returned as well, none is in use and the series starts again at 1.
    EXPECT_EQ(Make<TPlain>()->GetNumber(), 1u);
}

TEST(TJXObject, SetNumberFreesTheAutomaticNumber)
{
    auto first = Make<TNumbered>();
    auto second = Make<TNumbered>();
    ASSERT_EQ(second->GetNumber(), 2u);
    // Gives the automatic 2 back, so the next object gets 2 although second still lives. It now
    // has the same number as first.
    second->SetNumber(1);
    EXPECT_EQ(Make<TNumbered>()->GetNumber(), 2u);
    // The explicit number is not recorded: a new object may get it too.
    first.reset();
    EXPECT_EQ(Make<TNumbered>()->GetNumber(), 1u);

    auto preset = Make<TPreset>();
    EXPECT_EQ(preset->GetNumber(), 7u);
    // The preset 7 takes no part in the series: the next number is 1, not 8.
    EXPECT_EQ(Make<TNumbered>()->GetNumber(), 1u);
}

TEST(TJXObject, SetUpRunsOnceInOrder)
{
    auto object = Make<TRecording>();
    EXPECT_EQ(object->Steps, "create;init;after;");
    EXPECT_EQ(object->NumberDuringSetUp, 1u);
    EXPECT_EQ(object->GetImageIndex(), -1);
}

TEST(TJXObject, DisplayNames)
{
    auto object = Make<TNumbered>();
    const std::uint32_t n = object->GetNumber();
    ASSERT_EQ(n, 1u);
    object->SetName(u"Ch");
    // An empty flag set appends the number, while the call without arguments leaves it out.
    EXPECT_EQ(object->GetName(0, {}), u"Ch1");
    EXPECT_EQ(object->GetName(), u"Ch");
    EXPECT_EQ(object->GetNameShort(), u"Ch");
    EXPECT_EQ(object->GetName(0, {TNameFlag::nfNoNumber}), u"Ch");
    // No alias is set yet, so the name with its number is used instead.
    EXPECT_EQ(object->GetName(0, {TNameFlag::nfAliasIfAvailable}), u"Ch1");

    object->SetNumber(2);
    object->SetName(u"CH1");
    // The name ends in a digit, so an underscore keeps the number apart; without it "CH1" and 2
    // would read as "CH12".
    EXPECT_EQ(object->GetName(0, {}), u"CH1_2");
    object->SetName(u"");
    object->SetNumber(3);
    // With an empty name just the number remains. The number 0 used next means the opposite: the
    // name stands alone.
    EXPECT_EQ(object->GetName(0, {}), u"3");
    object->SetNumber(0);
    object->SetName(u"Scope");
    EXPECT_EQ(object->GetName(0, {}), u"Scope");

    object->SetNumber(4);
    object->SetNameShort(u"S");
    EXPECT_EQ(object->GetName(0, {TNameFlag::nfShort}), u"S4");
    object->SetAlias(u"Mine 1");
    // The alias is returned as it was set, without the number 4.
    EXPECT_EQ(object->GetName(0, {TNameFlag::nfAliasIfAvailable}), u"Mine 1");
    EXPECT_EQ(object->GetName(0, {}), u"Scope4");
}

class TJXObjectTextsTest : public ::testing::Test
{
protected:
    // UITexts is shared by the whole program, so it is emptied here to keep the entries from
    // reaching other tests.
    ~TJXObjectTextsTest() override { UITexts = TJXIDWideStrings(); }
};

TEST_F(TJXObjectTextsTest, TextsByIdentifier)
{
    UITexts.AddItem(0x100100, u"Oscilloscope");
    UITexts.AddItem(0x100101, u"Osc");
    UITexts.AddItem(0x100102, u"Measures voltages");
    auto object = Make<TNumbered>();
    object->SetNameID(0x100100);
    object->SetNameShortID(0x100101);
    object->SetDescriptionID(0x100102);
    EXPECT_EQ(object->GetName(), u"Oscilloscope");
    EXPECT_EQ(object->GetNameShort(), u"Osc");
    EXPECT_EQ(object->GetDescription(), u"Measures voltages");
    // No text is listed for this identifier. The result is empty and not the text found before.
    object->SetNameID(0x1001FF);
    EXPECT_EQ(object->GetName(), u"");
}

// A controller that aggregates a named object.
class TOuter : public TNumbered
{
public:
    TOuter() { Inner = CreateObject<TPlain>(Self()); }
    // The outer object holds no counted reference to the inner one, so it has to free it itself.
    ~TOuter() override { Inner->Free(); }
    TPlain *Inner;
};

TEST(TJXObject, ControllerObjectName)
{
    // Held through interface references: the last release ends each object.
    TPlain *single = CreateObject<TPlain>();
    const TComPtr<IInterface> singleRef(single->Self());
    // Neither an object without a controller nor a null pointer is an error; both give an empty
    // name.
    EXPECT_EQ(GetControllerObjectName(single->Self()), u"");
    EXPECT_EQ(GetControllerObjectName(nullptr), u"");

    TOuter *outer = CreateObject<TOuter>();
    const TComPtr<IInterface> outerRef(outer->Self());
    outer->SetName(u"Generator");
    outer->SetNameShort(u"Gen");
    // The short name and number are those of the outer object, the first in the TNumbered series.
    // An alias, once set, replaces both.
    EXPECT_EQ(GetControllerObjectName(outer->Inner->Self()), u"Gen1");
    outer->SetAlias(u"Left");
    EXPECT_EQ(GetControllerObjectName(outer->Inner->Self()), u"Left");
    TComPtr<IJXObject> named = Query<IJXObject>(outer->Self());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->GetName(0, {}), u"Generator1");
}

TEST(TGUIDList, EntriesAndTexts)
{
    constexpr TGUID a = TGUID::FromText("{F4EE9AE7-EC33-4138-AF69-9968CE94192D}");
    TGUIDList list;
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.AddFromString("{5b0c1b7e-3d1f-4c39-9e51-0a4d2b6c7f10}"), 1);
    // Duplicates are kept: the list is now a, b, a, and Add returns the index of the new entry.
    EXPECT_EQ(list.Add(a), 2);
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_EQ(list.IndexOf("{5B0C1B7E-3D1F-4C39-9E51-0A4D2B6C7F10}"), 1);
    EXPECT_EQ(list.GetItemString(1), "{5B0C1B7E-3D1F-4C39-9E51-0A4D2B6C7F10}");
    // A malformed text throws before anything is added, so the count below is still 3.
    EXPECT_THROW(list.AddFromString("{5B0C1B7E}"), EConvertError);
    EXPECT_THROW(list.IsInList("nonsense"), EConvertError);
    EXPECT_EQ(list.Count(), 3);
    // Removes the first match only: a, b, a becomes b, a, and the remaining a is found at index 1.
    EXPECT_TRUE(list.Delete(a));
    EXPECT_EQ(list.IndexOf(a), 1);
    EXPECT_TRUE(list.Delete(a));
    EXPECT_FALSE(list.Delete(a));
    EXPECT_FALSE(list.IsInList(a));
    list.SetItemString(0, "{F4EE9AE7-EC33-4138-AF69-9968CE94192D}");
    EXPECT_EQ(list.GetItem(0), a);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TObjectNumbers, ReturnOfUnknownNumbersIsIgnored)
{
    TObjectNumbers numbers;
    constexpr TGUID cls = TGUID::FromText("{11111111-2222-3333-4444-555555555555}");
    // Nothing has been handed out yet, so this return must not disturb the series; the same holds
    // for the 5 below, which was not given out.
    numbers.Return(cls, 1);
    EXPECT_EQ(numbers.Get(cls), 1u);
    numbers.Return(cls, 5);
    EXPECT_EQ(numbers.Get(cls), 2u);
    // Both numbers come back, the highest first, so the series is empty and restarts at 1.
    numbers.Return(cls, 2);
    numbers.Return(cls, 1);
    EXPECT_EQ(numbers.Get(cls), 1u);
}

} // namespace
} // namespace kelvara
