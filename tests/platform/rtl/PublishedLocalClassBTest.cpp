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

    std::int32_t FValue = 20;
};

constexpr TPublishedProperty LocalProperties[] = {
    PublishedProperty<&TLocal::FValue, &TLocal::FValue>("Value", TypeInfoInteger),
};

} // namespace

constinit const TPublishedClass TLocal::Published{
    &TPublishedObject::Published, LocalProperties, {}};

namespace {

TEST(PublishedLocalClassTest, FileBReadsAndWritesItsOwnClass)
{
    TLocal local;
    EXPECT_EQ(ReadPublishedProperty(local, "Value").AsInt64(), 20);
    WritePublishedProperty(local, "Value", Variant(std::int32_t{20 + 1}));
    EXPECT_EQ(local.FValue, 20 + 1);
}

} // namespace
} // namespace kelvara
