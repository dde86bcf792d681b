/*
 * Finds the page file for a help context next to the index page and hands it to the callback that
 * opens it. The normalised index path decides everything: while it is empty there is no help and
 * nothing is opened.
 */
#include "app/mainwindow/TProgramHelp.h"

#include <filesystem>
#include <string>
#include <utility>

namespace kelvara {

TProgramHelp::TProgramHelp(WideString indexPage,
                           std::function<void(const WideString &)> openDocument)
    : FOpenDocument(std::move(openDocument))
{
    if (!indexPage.empty()) {
        FIndexPage =
            Utf8ToWide(std::filesystem::path(WideToUtf8(indexPage)).lexically_normal().string());
    }
}

bool TProgramHelp::HelpFileExists()
{
    return !FIndexPage.empty();
}

WideString TProgramHelp::PageOf(std::int32_t helpContext) const
{
    if (FIndexPage.empty()) {
        return {};
    }
    const std::size_t slash = FIndexPage.rfind(u'/');
    // An index path without a slash gives an empty folder, so pages are then sought relative to
    // the current directory. With "help/index.html", context 12 becomes "help/12.html".
    const WideString folder =
        slash == WideString::npos ? WideString() : FIndexPage.substr(0, slash + 1);
    const WideString page = folder + Utf8ToWide(std::to_string(helpContext)) + u".html";
    // With an error code a failed lookup does not throw; it counts as a missing page and the index
    // is shown.
    std::error_code error;
    if (helpContext > 0 && std::filesystem::is_regular_file(WideToUtf8(page), error)) {
        return page;
    }
    return FIndexPage;
}

void TProgramHelp::ShowHelp(std::int32_t helpContext)
{
    if (OnHelp && !OnHelp(helpContext)) {
        return;
    }
    const WideString page = PageOf(helpContext);
    if (!page.empty() && FOpenDocument) {
        FOpenDocument(page);
    }
}

} // namespace kelvara
