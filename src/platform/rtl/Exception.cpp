/*
 * Builds exception messages and keeps each one both as wide text and as UTF-8. The file errors
 * share one path: a maker names the action, FileErrorMessage turns it into a format, and
 * FileErrorText fills in the name and adds the system's reason.
 */
#include "platform/rtl/Exception.h"

#include "platform/rtl/SystemErrors.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

Exception::Exception(WideString message)
    : FMessage(std::move(message))
    , FWhat(WideToUtf8(FMessage))
{}

Exception::Exception(std::string_view message)
    : FMessage(Utf8ToWide(message))
    , FWhat(message)
{}

void Exception::SetMessage(WideString message)
{
    // Converted before the move, which may leave the parameter empty.
    FWhat = WideToUtf8(message);
    FMessage = std::move(message);
}

EFCreateError::EFCreateError(WideString message, int errorCode)
    : EStreamError(std::move(message))
    , FErrorCode(errorCode)
{}

EOSError::EOSError(WideString message, std::int32_t errorCode)
    : Exception(std::move(message))
    , FErrorCode(errorCode)
{}

EOSError MakeOSError(int errorCode, std::u16string_view about)
{
    WideString message = u"System Error.  Code: " + Utf8ToWide(std::to_string(errorCode)) + u".\r\n"
                         + Utf8ToWide(SystemErrorText(errorCode));
    if (!about.empty()) {
        message += u": ";
        message += about;
    }
    return EOSError(std::move(message), errorCode);
}

WideString FileErrorText(std::u16string_view text, std::u16string_view fileName, int errorCode)
{
    // The file name goes in as an argument, so a percent sign in it is not taken for a format
    // specifier.
    WideString message = WideFormat(text, {Variant(WideString(fileName))});
    if (errorCode != 0) {
        message += u' ';
        message += Utf8ToWide(SystemErrorText(errorCode));
    }
    return message;
}

WideString FileErrorMessage(std::u16string_view action, std::u16string_view fileName, int errorCode)
{
    // The action becomes part of the format itself, so it must not contain a percent sign of its
    // own.
    return FileErrorText(WideString(action) + u" file \"%s\".", fileName, errorCode);
}

EWriteError MakeWriteError(std::u16string_view fileName, int errorCode)
{
    return EWriteError(FileErrorMessage(u"Cannot write", fileName, errorCode));
}

EFCreateError MakeCreateError(std::u16string_view fileName, int errorCode)
{
    // The code is used twice: for the reason in the text and as the ErrorCode callers can query.
    return EFCreateError(FileErrorMessage(u"Cannot create", fileName, errorCode), errorCode);
}

} // namespace kelvara
