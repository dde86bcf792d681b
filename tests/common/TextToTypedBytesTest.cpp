/*
 * Checks that a type name and a text turn into the exact bytes of the value, lowest byte first, or
 * into an EConvertError with an exact message.
 */
#include "common/TextToTypedBytes.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TextToTypedBytesTest, ValuesAsLittleEndianBytes)
{
    // Type names work in either case. 305419896 is 0x12345678, so its bytes run 78 56 34 12. A
    // boolean that is true sets all its bits, whether given as "TRUE" or as the number 5.
    const struct
    {
        const char *Type;
        const char *Text;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"INT16", "-1", {0xFF, 0xFF}},
        {"int8", "-128", {0x80}},
        {"uint8", "255", {0xFF}},
        {"int32", "305419896", {0x78, 0x56, 0x34, 0x12}},
        {"uint32", "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"int64", "-2", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint64", "18446744073709551615", std::vector<std::uint8_t>(8, 0xFF)},
        {"bool16", "5", {0xFF, 0xFF}},
        {"Bool32", "false", {0, 0, 0, 0}},
        {"bool16", "TRUE", {0xFF, 0xFF}},
        {"float32", "1.5", {0, 0, 0xC0, 0x3F}},
        {"float64", "-2", {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"raw", "0aFf", {0x0A, 0xFF}},
        {"RAW", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Text);
        EXPECT_EQ(TextToTypedBytes(c.Type, c.Text), c.Bytes);
    }
}

TEST(TextToTypedBytesTest, Messages)
{
    // The wording depends on how far the text gets. "-1" for uint8 is read as a number and then
    // found out of range, but for uint64 it is already refused as invalid. An unknown type is
    // named in lower case whatever the input had.
    const struct
    {
        const char *Type;
        const char *Text;
        const char *Message;
    } cases[] = {
        {"raw", "ABC", "Invalid data length, must be multiple of 2"},
        {"raw", "0g", "Invalid character in data: g"},
        {"raw", "x0", "Invalid character in data: x"},
        {"int16", "1.5", "Invalid data"},
        {"bool16", "maybe", "Invalid data"},
        {"uint64", "-1", "Invalid data"},
        {"float64", "1,5", "Invalid data"},
        {"int8", "128", "Invalid data, not within data type range"},
        {"uint8", "-1", "Invalid data, not within data type range"},
        {"uint32", "4294967296", "Invalid data, not within data type range"},
        {"float32", "1e39", "Invalid data, not within data type range"},
        {"INT24", "1", "Unknown type: int24"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Text);
        // ADD_FAILURE covers a call that returns normally, which would otherwise pass unnoticed.
        try {
            TextToTypedBytes(c.Type, c.Text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

} // namespace
} // namespace kelvara
