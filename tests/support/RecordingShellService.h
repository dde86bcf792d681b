#pragma once

#include "common/tasks/IShellService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvara::testing {

// A shell service that starts nothing: it records each request as one line ("open <url>",
// "mail <subject>|<body>|<attachment>|<recipient>") and answers at once, as if the program
// had run: `Answers` times (a service that tries again answers more than once) with
// `ExitCode`, or as not started with `SystemError` when that is set. TShellServiceScope
// installs it for one test.
class TRecordingShellService final : public IShellService
{
public:
    void OpenURL(const WideString &url, TShellDone done) override
    {
        Requests.push_back("open " + WideToUtf8(url));
        Answer(done);
    }
    void ComposeMail(const WideString &subject,
                     const WideString &body,
                     const WideString &attachment,
                     const WideString &recipient,
                     TShellDone done) override
    {
        Requests.push_back("mail " + WideToUtf8(subject) + "|" + WideToUtf8(body) + "|"
                           + WideToUtf8(attachment) + "|" + WideToUtf8(recipient));
        Answer(done);
    }

    std::vector<std::string> Requests;
    std::int32_t ExitCode = 0;
    std::int32_t SystemError = 0;
    int Answers = 1;

private:
    void Answer(const TShellDone &done) const
    {
        TShellResult result;
        result.Program = "xdg-open";
        result.Started = SystemError == 0;
        result.ExitCode = ExitCode;
        result.SystemError = SystemError;
        for (int i = 0; done && i < Answers; ++i) {
            done(result);
        }
    }
};

// Installs a recording service for its lifetime and removes it afterwards.
class TShellServiceScope
{
public:
    TShellServiceScope()
    {
        auto service = std::make_unique<TRecordingShellService>();
        FService = service.get();
        SetShellService(std::move(service));
    }
    ~TShellServiceScope() { SetShellService(nullptr); }
    TShellServiceScope(const TShellServiceScope &) = delete;
    TShellServiceScope &operator=(const TShellServiceScope &) = delete;

    TRecordingShellService &Service() { return *FService; }

private:
    TRecordingShellService *FService = nullptr;
};

} // namespace kelvara::testing
