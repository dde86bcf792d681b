/*
 * Opens web pages, mail links and local documents through one installed service and words the
 * failures for the user. ShellOpenURL traces the request, checks the scheme and passes it to
 * OpenLink, which hands the address to the service with a callback. A failed answer becomes a
 * message that joins a heading, the address and a reason. The service has to be installed before
 * the first link, since OpenLink opens nothing without one.
 */
#include "common/IUserPrompts.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/SystemErrors.h"
#include "platform/rtl/TextFormat.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace kelvara {

namespace {

// A function-local static is made on first use, so the service does not depend on the
// initialisation order of other files.
std::unique_ptr<IShellService> &InstalledService() noexcept
{
    static std::unique_ptr<IShellService> service;
    return service;
}

bool HasScheme(std::u16string_view url, std::u16string_view scheme) noexcept
{
    if (url.size() <= scheme.size() || url[scheme.size()] != u':') {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char16_t c = url[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != scheme[i]) {
            return false;
        }
    }
    return true;
}

constexpr std::uint32_t DocumentNotOpenedTextID = 0x100187;
constexpr std::uint32_t NoPDFProgramTextID = 0x100188;
constexpr std::int32_t NoProgramExitCode = 3;
constexpr std::uint32_t PageNotOpenedTextID = 0x180180;
constexpr std::uint32_t ProgramNotStartedTextID = 0x180181;
// The reasons for exit codes 1 to 4 of the freedesktop.org tools (a malformed request, a
// missing file, no program for it, the program failed), then for any other code.
constexpr std::array<std::uint32_t, 4> ExitCodeTextIDs = {0x180182, 0x180183, 0x180184, 0x180185};
constexpr std::uint32_t OtherExitCodeTextID = 0x180186;
constexpr std::uint32_t NoMailProgramTextID = 0x180191;
// The code a missing mail program is reported with.
constexpr std::int32_t NoMailProgramCode = 1;

bool IsLocalDocument(std::u16string_view address) noexcept
{
    return address.starts_with(u'/') || HasScheme(address, u"file");
}

WideString ShellFailureReason(const TShellResult &result)
{
    // Without a started program there is no exit code to explain, so the system error gives the
    // reason.
    if (!result.Started) {
        return WideFormat(UITexts.GetItem(ProgramNotStartedTextID),
                          {Variant(Utf8ToWide(result.Program)),
                           Variant(Utf8ToWide(SystemErrorText(result.SystemError)))});
    }
    // Code 3 takes index 2, which is 0x180184; 0, a negative code or 5 lies outside the table and
    // is shown as a number.
    if (result.ExitCode >= 1
        && result.ExitCode <= static_cast<std::int32_t>(ExitCodeTextIDs.size())) {
        return UITexts.GetItem(ExitCodeTextIDs[static_cast<std::size_t>(result.ExitCode - 1)]);
    }
    return WideFormat(UITexts.GetItem(OtherExitCodeTextID), {Variant(result.ExitCode)});
}

} // namespace

// Destroys the service installed before, so a pointer taken earlier from ShellService dangles
// afterwards.
void SetShellService(std::unique_ptr<IShellService> service) noexcept
{
    InstalledService() = std::move(service);
}

IShellService *ShellService() noexcept
{
    return InstalledService().get();
}

bool IsWebURL(std::u16string_view url) noexcept
{
    return HasScheme(url, u"http") || HasScheme(url, u"https");
}

bool IsOpenableURL(std::u16string_view url) noexcept
{
    return IsWebURL(url) || HasScheme(url, u"mailto") || HasScheme(url, u"file");
}

WideString LinkNotOpenedText(const WideString &address, const TShellResult &result)
{
    std::uint32_t heading = PageNotOpenedTextID;
    if (IsLocalDocument(address)) {
        // The length test guards substr, as size() - 4 would wrap around for a shorter address.
        const bool pdf =
            address.size() >= 4
            && SameTextAscii(std::u16string_view(address).substr(address.size() - 4), u".pdf");
        heading = pdf && result.Started && result.ExitCode == NoProgramExitCode
                      ? NoPDFProgramTextID
                      : DocumentNotOpenedTextID;
    }
    return UITexts.GetItem(heading) + u" \"" + address + u"\"\r\n(" + ShellFailureReason(result)
           + u")";
}

WideString MailNotSentText(const TShellResult &result)
{
    const bool noProgram = result.Started && result.ExitCode == NoProgramExitCode;
    // A program that did not start and exit code 3 are both reported as code 1; exit code 4 stays
    // 4.
    const std::int32_t code = !result.Started || noProgram ? NoMailProgramCode : result.ExitCode;
    const WideString reason =
        noProgram ? UITexts.GetItem(NoMailProgramTextID) : ShellFailureReason(result);
    return u"Error sending mail (" + Utf8ToWide(std::to_string(code)) + u"). " + reason;
}

void OpenLink(const WideString &address)
{
    if (!IsOpenableURL(address) && !address.starts_with(u'/')) {
        LogLine("tasks", "not opening a link of an unknown kind: " + WideToUtf8(address));
        return;
    }
    IShellService *service = ShellService();
    if (service == nullptr) {
        return;
    }
    // One request, one message: a service that answers again (another program tried, a
    // retry) tells the user nothing new.
    auto answered = std::make_shared<bool>(false);
    service->OpenURL(address, [address, answered](const TShellResult &result) {
        // The exchange stands first so that a success also marks the request answered; a failure
        // reported after it then shows nothing.
        if (std::exchange(*answered, true) || result.Succeeded()) {
            return;
        }
        LogLine("tasks", "could not open " + WideToUtf8(address));
        (void)PromptMessage(
            LinkNotOpenedText(address, result), TPromptType::ptError, TPromptButtons::pbOK, 0);
    });
}

void ShellOpenURL(const WideString &url)
{
    // Traced before the check, so refused addresses are recorded too.
    GlobalUsageStatistics().TraceAction(u"OpenURL", std::u16string_view(url));
    if (!IsOpenableURL(url)) {
        LogLine("tasks", "not opening a link of an unknown kind: " + WideToUtf8(url));
        return;
    }
    OpenLink(url);
}

} // namespace kelvara
