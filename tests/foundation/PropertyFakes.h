#pragma once

#include "FoundationFakes.h"
#include "foundation/PublishedTypes.h"
#include "platform/rtl/TEnumSet.h"
#include "foundation/TJXObject.h"
#include "foundation/TJxActionObject.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/TypeInfo.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {

enum class TCoupling : std::uint8_t { cpDC, cpAC, cpGround, cpOff };
inline constexpr std::string_view CouplingNames[] = {"cpDC", "cpAC", "cpGround", "cpOff"};
inline constexpr TTypeInfo TypeInfoCoupling = EnumerationTypeInfo("TCoupling", CouplingNames);
using TCouplings = TEnumSet<TCoupling, 4>;
inline constexpr TTypeInfo TypeInfoCouplings = SetTypeInfo("TCouplings", TypeInfoCoupling);
inline constexpr TTypeInfo TypeInfoNegative{.Name = "TNegative",
                                            .Kind = TTypeKind::tkInteger,
                                            .OrdType = TOrdType::otSByte,
                                            .MinValue = -10,
                                            .MaxValue = -1};

// A target publishing one property of each kind the presentation cares about. Setters of
// Level and Count announce through OnSet (the owner's part in the item model); Level
// refuses values above 1000 with EInvalidOp.
class TSettings : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    TPercentage FRatio = 0;
    TAngle FPhase = 0;
    TDataSize FSamples = 0;
    std::int32_t FCount = 0;
    double FLevel = 0;
    float FSingle = 0;
    bool FFlag = false;
    TCoupling FCoupling = TCoupling::cpDC;
    TCouplings FInputs;
    TCouplings FCouplings = TCouplings::All(); // the allowed values of Coupling
    WideString FName;
    Variant FAny;
    std::int32_t FColor = 0;
    std::uint32_t FCardinal = 0;
    std::int8_t FNegative = -1;
    std::int64_t FLarge = 0;
    double LevelLimit = 1000;
    int Executed = 0;
    bool FailExecute = false;

    std::function<void(TSettings &, const char *)> OnSet;

    void SetLevel(double value);
    void SetCount(std::int32_t value);
    // Counts, then calls OnSet with "Execute"; raises EInvalidOp when FailExecute is set.
    void Execute();
};

// A second target class whose Level has another type than TSettings' Level.
class TOtherSettings : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    std::int32_t FLevel = 0;
};

// Owns property and action items over TSettings targets, the way an item list does: the
// items are aggregated by a probe that stands for the list.
class TItemFactory
{
public:
    TItemFactory();
    ~TItemFactory();

    TJxPropertyObject *Property(TObject &target, std::string name);
    TJxActionObject *Action(TSettings &target, std::string name);
    // Frees one item now (its object goes away).
    void Free(TOwnInterfacedObject *item);

private:
    TJXObject *FOwner;
    TComPtr<IInterface> FHoldOwner;
    TProbe *FList;
    std::vector<TOwnInterfacedObject *> FItems;
};

// The item names of `list`, in order.
std::vector<std::string> ItemNames(IJxInterfaceItemList *list);

// Display texts of TCoupling (shown in the order Off, Ground, AC, DC), the unit texts and
// the fixed value texts, loaded for one test and cleared after it.
class TPresentationTest : public ::testing::Test
{
protected:
    static constexpr std::uint32_t JXID_Mixed = 0x100036;
    static constexpr std::uint32_t JXID_On = 0x10030E;
    static constexpr std::uint32_t JXID_Off = 0x10034C;
    static constexpr std::uint32_t JXID_Custom = 0x10009F;
    static constexpr std::uint32_t JXID_Alias = 0x100700;

    TPresentationTest();
    ~TPresentationTest() override;

    // A property item over A's published property `name`.
    TJxPropertyObject *Make(std::string name) { return Items.Property(A, std::move(name)); }

    TSettings A;
    TSettings B;
    TSettings C;
    TItemFactory Items;
};

} // namespace kelvara::test
