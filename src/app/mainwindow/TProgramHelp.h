#pragma once

#include "platform/rtl/WideString.h"
#include "signals/IHelpServices.h"

#include <cstdint>
#include <functional>

namespace kelvara {

// The program's help: a folder of pages beside the program, one page "n.html" per help
// context n and "index.html" for the rest. The window installs it while it lives
// (SetHelpServices). Main thread.
class TProgramHelp final : public IHelpServices
{
public:
    // `indexPage` is the help's "index.html" (empty: there is no help); `openDocument`
    // opens a page and reports its own failures.
    TProgramHelp(WideString indexPage, std::function<void(const WideString &)> openDocument);

    // The application's help event: it sees every help request first and answers whether
    // the page is to be shown.
    std::function<bool(std::int32_t)> OnHelp;

    bool HelpFileExists() override;
    // Runs OnHelp, then opens the page of `helpContext`, or the index when it has none.
    void ShowHelp(std::int32_t helpContext) override;
    // The page shown for `helpContext`; empty without help.
    WideString PageOf(std::int32_t helpContext) const;

private:
    WideString FIndexPage;
    std::function<void(const WideString &)> FOpenDocument;
};

} // namespace kelvara
