#include "common/TUsageStatistics.h"
#include "common/tasks/IShellService.h"
#include "platform/rtl/CategoryLog.h"

#include <array>
#include <utility>

namespace kelvara {

namespace {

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

} // namespace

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

void ShellOpenURL(const WideString &url)
{
    GlobalUsageStatistics().TraceAction(u"OpenURL", std::u16string_view(url));
    if (!IsOpenableURL(url)) {
        LogLine("tasks", "not opening a link of an unknown kind: " + WideToUtf8(url));
        return;
    }
    if (IShellService *service = ShellService()) {
        service->OpenURL(url, {});
    }
}

} // namespace kelvara
