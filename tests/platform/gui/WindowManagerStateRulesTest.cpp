#include "platform/gui/WindowManagerStateRules.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

constexpr std::uint32_t StateAtom = 301;

// A property reply as the X connection hands it over: the header, then `value` words.
struct TReply
{
    std::uint8_t Format = 32;
    std::uint32_t Words = 2;
    std::uint32_t Type = StateAtom;
    std::uint32_t Items = 2;
    std::vector<std::uint32_t> Value{1, 0};

    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> bytes(32 + Value.size() * 4, 0);
        bytes[0] = 1;
        bytes[1] = Format;
        std::memcpy(&bytes[4], &Words, 4);
        std::memcpy(&bytes[8], &Type, 4);
        std::memcpy(&bytes[16], &Items, 4);
        if (!Value.empty()) {
            std::memcpy(&bytes[32], Value.data(), Value.size() * 4);
        }
        return bytes;
    }
};

TEST(WindowManagerStateRulesTest, OnlyAWholeStateItemOfTheRightKindIsRead)
{
    struct TCase
    {
        const char *Name;
        TReply Reply;
        std::int64_t State;
    };
    const TCase cases[] = {
        {"normal", {}, 1},
        {"withdrawn", {.Value = {0, 0}}, 0},
        {"iconic, one item", {.Words = 1, .Items = 1, .Value = {3}}, 3},
        {"another type", {.Type = StateAtom + 1}, -1},
        {"format 8", {.Format = 8}, -1},
        {"no items", {.Items = 0}, -1},
        {"no property", {.Words = 0, .Type = 0, .Items = 0, .Value = {}}, -1},
        // Items announced beyond the words that came, or words beyond the bytes.
        {"items without words", {.Words = 0, .Items = 1, .Value = {}}, -1},
        {"words without bytes", {.Words = 2, .Items = 2, .Value = {}}, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint8_t> bytes = c.Reply.Bytes();
        EXPECT_EQ(WindowManagerStateOfReply(bytes, StateAtom), c.State);
    }
    // A header cut short.
    const std::vector<std::uint8_t> whole = TReply{}.Bytes();
    EXPECT_EQ(WindowManagerStateOfReply(std::span(whole).first(31), StateAtom), -1);
    EXPECT_EQ(WindowManagerStateOfReply(std::span(whole).first(35), StateAtom), -1);
}

} // namespace
} // namespace kelvara
