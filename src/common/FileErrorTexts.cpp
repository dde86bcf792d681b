/*
 * Builds the messages and exceptions for files that could not be created or saved. Each path goes
 * through FileNotCreatedText, which completes the file name before formatting.
 */
#include "common/FileErrorTexts.h"

#include "common/FileSystemRoutines.h"
#include "common/TextTable.h"

namespace kelvara {

WideString FileNotCreatedText(std::uint32_t textID, const WideString &fileName, int errorCode)
{
    // Works on a copy. If the current folder cannot be determined, the copy keeps the name as
    // given.
    WideString fullName = fileName;
    (void)ExpandRelativePath(fullName);
    return FileErrorText(UITexts.GetItem(textID), fullName, errorCode);
}

EFCreateError FileNotCreatedError(std::uint32_t textID, const WideString &fileName, int errorCode)
{
    return EFCreateError(FileNotCreatedText(textID, fileName, errorCode), errorCode);
}

EFCreateError
FileNotSavedError(std::uint32_t textID, const WideString &fileName, const std::exception *cause)
{
    // Casting a null `cause` gives null, so a missing cause falls through to the plain text. So
    // does an EFCreateError with code 0, whose message is then appended.
    const auto *notCreated = dynamic_cast<const EFCreateError *>(cause);
    if (notCreated != nullptr && notCreated->ErrorCode() != 0) {
        return FileNotCreatedError(textID, fileName, notCreated->ErrorCode());
    }
    WideString text = FileNotCreatedText(textID, fileName, 0);
    if (cause != nullptr) {
        const auto *exception = dynamic_cast<const Exception *>(cause);
        const WideString reason =
            exception != nullptr ? exception->Message() : Utf8ToWide(cause->what());
        if (!reason.empty()) {
            text += u"\n" + reason;
        }
    }
    return EFCreateError(text, 0);
}

} // namespace kelvara
