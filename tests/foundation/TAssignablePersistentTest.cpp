/*
 * Tests TAssignablePersistent::Assign, which copies the published properties of one object to
 * another of the same class. The classes here describe their properties in static tables that pair
 * getters with setters, and Assign works from those tables. Counting setters and comparing object
 * addresses show how a value arrived, not just that it did.
 */
#include "foundation/TAssignablePersistent.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

inline constexpr TTypeInfo TypeInfoInner{.Name = "TInner", .Kind = TTypeKind::tkClass};
inline constexpr TTypeInfo TypeInfoNotify{.Name = "TNotifyEvent", .Kind = TTypeKind::tkMethod};

class TInner : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS
    std::int32_t GetLevel() const noexcept { return FLevel; }
    void SetLevel(std::int32_t value) noexcept { FLevel = value; }

private:
    std::int32_t FLevel = 7;
};

// Counts its setter calls, so a test sees that assignment goes through them.
class TLooks : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS
    std::int32_t GetColor() const noexcept { return FColor; }
    void SetColor(std::int32_t value) noexcept
    {
        FColor = value;
        ++SetterCalls;
    }
    bool GetShown() const noexcept { return FShown; }
    void SetShown(bool value) noexcept
    {
        FShown = value;
        ++SetterCalls;
    }
    WideString GetCaption() const { return FCaption; }
    // Does not count, so copying all three writable properties of TLooks raises SetterCalls by 2,
    // not 3.
    void SetCaption(const WideString &value) { FCaption = value; }
    TInner *GetInner() const noexcept { return FInner.get(); }
    // Has no setter, which gives Assign a read-only property to pass over.
    std::int32_t GetCount() const noexcept { return 42; }

    std::int32_t SetterCalls = 0;
    std::unique_ptr<TInner> FInner = std::make_unique<TInner>();

private:
    // These defaults differ from what the copy test assigns, so a property that was skipped shows
    // up.
    std::int32_t FColor = 0xC0C0C0;
    bool FShown = true;
    WideString FCaption = u"default";
};

class TOtherLooks : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS
};

constexpr TPublishedProperty InnerProperties[] = {
    PublishedProperty<&TInner::GetLevel, &TInner::SetLevel>("Level", TypeInfoInteger)};
constinit const TPublishedClass TInner::Published{&TObject::Published, InnerProperties, {}};
// Inner and Count are published without a setter, and OnChange is only described, with no
// accessor. Assign must get past Count and OnChange without an error, while Inner is copied into
// the object that the destination already has.
constexpr TPublishedProperty LooksProperties[] = {
    PublishedProperty<&TLooks::GetColor, &TLooks::SetColor>("Color", TypeInfoColor),
    PublishedProperty<&TLooks::GetShown, &TLooks::SetShown>("Shown", TypeInfoBoolean),
    PublishedProperty<&TLooks::GetCaption, &TLooks::SetCaption>("Caption", TypeInfoWideString),
    PublishedProperty<&TLooks::GetInner>("Inner", TypeInfoInner),
    PublishedProperty<&TLooks::GetCount>("Count", TypeInfoInteger),
    PublishedDescription("OnChange", TypeInfoNotify)};
constinit const TPublishedClass TLooks::Published{&TObject::Published, LooksProperties, {}};
constinit const TPublishedClass TOtherLooks::Published{&TObject::Published, {}, {}};

TEST(TAssignablePersistentTest, CopiesEveryPropertyThroughItsSetterAndObjectsIntoTheirs)
{
    TLooks source;
    TLooks dest;
    // Black and off are the values a default-skipping copy would leave out.
    source.SetColor(0);
    source.SetShown(false);
    source.SetCaption(u"");
    source.FInner->SetLevel(-3);
    dest.SetCaption(u"old");
    // Kept to prove below that Assign fills the existing inner object and does not replace it.
    TInner *const destInner = dest.FInner.get();
    // From here on only the calls made by Assign are counted.
    dest.SetterCalls = 0;

    dest.Assign(source);

    EXPECT_EQ(dest.GetColor(), 0);
    EXPECT_FALSE(dest.GetShown());
    EXPECT_EQ(dest.GetCaption(), u"");
    EXPECT_EQ(dest.SetterCalls, 2);
    EXPECT_EQ(dest.FInner.get(), destInner);
    EXPECT_EQ(destInner->GetLevel(), -3);
}

TEST(TAssignablePersistentTest, AnotherClassRaisesAConversionError)
{
    TLooks looks;
    TOtherLooks other;
    try {
        looks.Assign(other);
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        // The message names the source's class first, then the destination's.
        EXPECT_STREQ(e.what(), "Cannot assign a TOtherLooks to a TLooks");
    }
    // The refused assignment has left the destination's colour at its default.
    EXPECT_EQ(looks.GetColor(), 0xC0C0C0);
}

} // namespace
} // namespace kelvara
