#include "platform/rtl/Exception.h"

#include <cstring>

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
    FWhat = WideToUtf8(message);
    FMessage = std::move(message);
}

EOSError::EOSError(WideString message, std::int32_t errorCode)
    : Exception(std::move(message))
    , FErrorCode(errorCode)
{}

EOSError MakeOSError(int errorCode, std::u16string_view about)
{
    WideString message = u"System Error.  Code: " + Utf8ToWide(std::to_string(errorCode)) + u".\r\n"
                         + Utf8ToWide(std::strerror(errorCode));
    if (!about.empty()) {
        message += u": ";
        message += about;
    }
    return EOSError(std::move(message), errorCode);
}

WideString FileErrorMessage(std::u16string_view action, std::u16string_view fileName, int errorCode)
{
    WideString message(action);
    message += u" file \"";
    message += fileName;
    message += u"\". ";
    message += Utf8ToWide(std::strerror(errorCode));
    return message;
}

EWriteError MakeWriteError(std::u16string_view fileName, int errorCode)
{
    return EWriteError(FileErrorMessage(u"Cannot write", fileName, errorCode));
}

} // namespace kelvara
