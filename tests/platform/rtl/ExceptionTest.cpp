/*
 * Checks that an exception keeps its message as UTF-16 and UTF-8 in step, names its own class, and
 * carries a system error code where it has one. The first tests work on the base class and the
 * standard classes. The later ones use the helpers that build errors from an errno value and an
 * object or file name, and compare the finished texts.
 */
#include "platform/rtl/Exception.h"

#include "platform/rtl/SystemErrors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

TEST(ExceptionTest, MessageIsWideAndWhatIsUtf8)
{
    const Exception wide(WideString(u"Grenze \u00FCberschritten: 5 \u00B5V \xD83D\xDE00"));
    // The literal is split because a hex escape swallows each hex digit after it, and the "b" of
    // the next word is one. The surrogate pair at the end must come out as a single four-byte
    // sequence.
    EXPECT_STREQ(wide.what(),
                 "Grenze \xC3\xBC"
                 "berschritten: 5 \xC2\xB5V \xF0\x9F\x98\x80");

    const Exception narrow(std::string_view("5 \xC2\xB5V"));
    EXPECT_EQ(narrow.Message(), u"5 \u00B5V");
    EXPECT_STREQ(narrow.what(), "5 \xC2\xB5V");

    Exception changed("old");
    // Changing the message must also renew the UTF-8 text, or what() would go on returning "old".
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
        // Lambdas without captures convert to a plain function pointer, so one table can hold
        // throws of different types.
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
            // The object is caught through its base class, so the name has to come from its
            // dynamic type.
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
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    // ENOENT is 2.
    EXPECT_EQ(what.rfind("System Error.  Code: 2.\r\n", 0), 0u) << what;
    // The object's name closes the message; ": data.bin" is ten characters long.
    EXPECT_EQ(what.substr(what.size() - 10), ": data.bin") << what;
}

// Every message about a file the system refused has one form: the text naming the file,
// then the system's reason after a blank; without a reason the text alone. The reasons are
// the C library's, also for a number it does not know.
TEST(ExceptionTest, FileErrorsNameTheFileThenTheSystemsReason)
{
    const std::u16string_view notCreated = u"The file \"%s\" could not be created.";
    EXPECT_EQ(FileErrorText(notCreated, u"/d/a.jxs", ENOENT),
              u"The file \"/d/a.jxs\" could not be created. No such file or directory");
    // A "%s" within the file name must survive as it is, so the inserted name is not searched for
    // placeholders again. Code 0 means there is no system reason to add.
    EXPECT_EQ(FileErrorText(notCreated, u"/d/100%s.jxs", 0),
              u"The file \"/d/100%s.jxs\" could not be created.");
    const EFCreateError created = MakeCreateError(u"/ro/a.jxs", EROFS);
    EXPECT_EQ(created.Message(), u"Cannot create file \"/ro/a.jxs\". Read-only file system");
    EXPECT_EQ(created.ErrorCode(), EROFS);
    // An error made from a text alone has no system code and reports 0.
    EXPECT_EQ(EFCreateError("This is not a valid IFF stream.").ErrorCode(), 0);
    EXPECT_EQ(MakeWriteError(u"/d/a.jxs", EACCES).Message(),
              u"Cannot write file \"/d/a.jxs\". Permission denied");
    EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(SystemErrorText(98765), "Unknown error 98765");
}

} // namespace
} // namespace kelvara
