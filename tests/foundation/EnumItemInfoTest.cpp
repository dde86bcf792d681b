/*
 * Checks how an enumeration value gets its display text and its place in a list. Texts are looked
 * up in registries shared by the whole program, first by identifier, then by alias, then by the
 * type's own names. Registrations are keyed by the address of the type information and stay after
 * a test, so a case that needs an unregistered type uses another one.
 */
#include "foundation/EnumItemInfo.h"

#include "common/TextTable.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

inline constexpr std::string_view CouplingNames[] = {"ckDC", "ckAC", "ckGround"};
inline constexpr TTypeInfo TypeInfoCoupling = EnumerationTypeInfo("TCoupling", CouplingNames);
// Equal in content to the one above but at another address, so it counts as a different type.
inline constexpr TTypeInfo TypeInfoCouplingCopy = EnumerationTypeInfo("TCoupling", CouplingNames);

TEST(EnumItemInfoTest, TextsComeFromIdentifiersThenAliasesThenNames)
{
    UITexts = TJXIDWideStrings();
    UITexts.AddItem(0x100500, u"Direct");
    const std::uint32_t ids[] = {0x100500, 0x100501};
    RegisterEnumItemTextIDs(&TypeInfoCoupling, ids);
    // A second registration is ignored. If it replaced the first, ordinal 0 would no longer read
    // "Direct" and ordinal 2 would have an identifier.
    const std::uint32_t otherIds[] = {0x100502, 0x100502, 0x100502};
    RegisterEnumItemTextIDs(&TypeInfoCoupling, otherIds);

    EXPECT_EQ(GetEnumItemText(&TypeInfoCoupling, 0), u"Direct");
    EXPECT_EQ(GetEnumItemText(&TypeInfoCoupling, 1), u"") << "identifier missing from the table";
    EXPECT_EQ(GetEnumItemText(&TypeInfoCoupling, 2), u"ckGround") << "beyond the identifiers";
    EXPECT_EQ(GetEnumItemText(&TypeInfoCouplingCopy, 0), u"ckDC") << "types compare by identity";
    EXPECT_EQ(GetEnumItemStringIDInfo().GetID(&TypeInfoCoupling, 1), 0x100501u);

    const WideString aliases[] = {u"=", u"~"};
    GetEnumItemAliasInfo().AddAliases(&TypeInfoCouplingCopy, aliases);
    EXPECT_EQ(GetEnumItemText(&TypeInfoCouplingCopy, 1), u"~");
    EXPECT_EQ(GetEnumItemText(&TypeInfoCouplingCopy, 2), u"ckGround");
    EXPECT_EQ(GetEnumItemAliasInfo().GetAlias(&TypeInfoBoolean, 0), u"-?-");
    UITexts = TJXIDWideStrings();
}

TEST(EnumItemInfoTest, DisplayOrderMapsPositionsToOrdinals)
{
    TEnumItemOrderInfo orders;
    EXPECT_EQ(orders.GetValue(&TypeInfoCoupling, 5), 5u) << "unregistered: ordinal order";
    EXPECT_EQ(orders.GetIndex(&TypeInfoCoupling, 5), 5u);
    // Read as position to ordinal: position 0 shows ordinal 2, and ordinal 1 stands at position 2.
    // Positions or ordinals outside a registered order give 0.
    const std::uint32_t order[] = {2, 0, 1};
    orders.AddOrder(&TypeInfoCoupling, order);
    const std::uint32_t later[] = {0, 1, 2};
    orders.AddOrder(&TypeInfoCoupling, later);
    EXPECT_EQ(orders.GetValue(&TypeInfoCoupling, 0), 2u) << "the first registration wins";
    EXPECT_EQ(orders.GetValue(&TypeInfoCoupling, 5), 0u);
    EXPECT_EQ(orders.GetIndex(&TypeInfoCoupling, 1), 2u);
    EXPECT_EQ(orders.GetIndex(&TypeInfoCoupling, 7), 0u);
    // An empty order still counts as registered, so ordinal 1 gives 0 and not itself.
    orders.AddOrder(&TypeInfoBoolean, {});
    EXPECT_EQ(orders.GetIndex(&TypeInfoBoolean, 1), 0u);

    RegisterEnumItemOrder(&TypeInfoCouplingCopy, order);
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoCouplingCopy, 1), 0u);
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoByteBool, 1), 1u);
}

} // namespace
} // namespace kelvara
