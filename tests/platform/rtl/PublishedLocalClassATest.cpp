#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A file-local class with the same name as one in another test file but another layout:
// each file's accessors must read its own class.
class TLocal : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS

    std::int32_t FPad = 1;
    std::int32_t FValue = 10;
};

constexpr TPublishedProperty LocalProperties[] = {
    PublishedProperty<&TLocal::FValue, &TLocal::FValue>("Value", TypeInfoInteger),
};

} // namespace

constinit const TPublishedClass TLocal::Published{
    &TPublishedObject::Published, LocalProperties, {}};

namespace {

TEST(PublishedLocalClassTest, FileAReadsAndWritesItsOwnClass)
{
    TLocal local;
    EXPECT_EQ(ReadPublishedProperty(local, "Value").AsInt64(), 10);
    WritePublishedProperty(local, "Value", Variant(std::int32_t{10 + 1}));
    EXPECT_EQ(local.FValue, 10 + 1);
}

} // namespace
} // namespace kelvara
