#include "platform/rtl/Exception.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

TEST(ExceptionTest, MessageIsWideAndWhatIsUtf8)
{
    const Exception wide(WideString(u"Grenze \u00FCberschritten: 5 \u00B5V \xD83D\xDE00"));
    EXPECT_STREQ(wide.what(),
                 "Grenze \xC3\xBC"
                 "berschritten: 5 \xC2\xB5V \xF0\x9F\x98\x80");

    const Exception narrow(std::string_view("5 \xC2\xB5V"));
    EXPECT_EQ(narrow.Message(), u"5 \u00B5V");
    EXPECT_STREQ(narrow.what(), "5 \xC2\xB5V");

    Exception changed("old");
    changed.SetMessage(u"\u20AC new");
    EXPECT_EQ(changed.Message(), u"\u20AC new");
    EXPECT_STREQ(changed.what(), "\xE2\x82\xAC new");
}

TEST(ExceptionTest, StandardClassesNameThemselvesAndCarryTheirMessages)
{
    struct Case
    {
        const char *className;
        const char *message;
        void (*raise)();
    };
    const Case cases[] = {
        {"EInvalidOp", "Invalid floating point operation", [] { throw EInvalidOp(); }},
        {"EZeroDivide", "Floating point division by zero", [] { throw EZeroDivide(); }},
        {"EOverflow", "Floating point overflow", [] { throw EOverflow(); }},
        {"EDivByZero", "Division by zero", [] { throw EDivByZero(); }},
        {"EReadError", "Stream read error", [] { throw EReadError(); }},
        {"EFOpenError", "Cannot open", [] { throw EFOpenError("Cannot open"); }},
        {"EConvertError", "bad", [] { throw EConvertError(WideString(u"bad")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.ClassName(), c.className);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ExceptionTest, OSErrorCarriesTheCodeAndTheObject)
{
    const EOSError error = MakeOSError(ENOENT, u"data.bin");
    EXPECT_EQ(error.ErrorCode(), ENOENT);
    EXPECT_STREQ(error.ClassName(), "EOSError");
    const std::string what = error.what();
    EXPECT_EQ(what.rfind("System Error.  Code: 2.\r\n", 0), 0u) << what;
    EXPECT_EQ(what.substr(what.size() - 10), ": data.bin") << what;
}

} // namespace
} // namespace kelvara
