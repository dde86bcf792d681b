#include "data/arrays/TArrayAlternating.h"
#include "data/arrays/TJXArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

std::vector<std::uint16_t> StoredWords(IArrayNew *array)
{
    const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
    const auto *p = static_cast<const std::uint16_t *>(access->GetDataPointer());
    return std::vector<std::uint16_t>(p, p + array->GetLength());
}

TEST(TArrayAlternating, ValuesFollowTheParityOfTheAbsoluteIndex)
{
    const TComPtr<IArrayNewOf<WordBool>> array =
        TArrayAlternating<WordBool>::Create(WordBoolTrue, WordBool(0), 5, 3);
    EXPECT_TRUE(Supports<IArrayNewAlternating>(array.Get()));
    EXPECT_EQ(array->GetItem(3), WordBool(0));
    EXPECT_EQ(array->GetItem(4), WordBoolTrue);
    // The stored copy and the copy of a slice keep the rule; a slice starting at an odd
    // index starts with the odd value.
    EXPECT_EQ(StoredWords(array.Get()), (std::vector<std::uint16_t>{0, 0xFFFF, 0, 0xFFFF, 0}));
    const TComPtr<IArrayNew> slice = array->Slice(5, 2);
    EXPECT_TRUE(Supports<IArrayNewAlternating>(slice.Get()));
    EXPECT_EQ(StoredWords(slice.Get()), (std::vector<std::uint16_t>{0, 0xFFFF}));
    const TComPtr<IArrayNew> copy = TJXArray::CreateAs(array.Get(), TCreateAsOptions{caoMakeExplicit, caoRemoveGainOffset});
    EXPECT_FALSE(Supports<IArrayNewAlternating>(copy.Get()));
    EXPECT_EQ(copy->GetElementType(), vtBool16);
}

} // namespace
} // namespace kelvara
