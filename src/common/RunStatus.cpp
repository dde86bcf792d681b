/*
 * Process-wide status flags for unattended runs, end requests and failed runs, plus the one-line
 * form of messages for standard error. A signal handler sets only EndSignal; RunsUnattended and
 * EndRequested do not change until MarkEndRequested sets Ending on the main thread.
 */
#include "common/RunStatus.h"

#include <atomic>
#include <cstdio>

namespace kelvara {
namespace {

bool Unattended = false;
bool FailedRun = false;
bool Ending = false;
std::atomic<bool> EndSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

} // namespace

bool RunsUnattended() noexcept
{
    return Unattended || Ending;
}

void SetRunsUnattended(bool unattended) noexcept
{
    Unattended = unattended;
}

bool IsUnattendedPlatform(std::string_view platformName) noexcept
{
    return platformName == "offscreen" || platformName == "minimal";
}

void MarkEndRequested() noexcept
{
    Ending = true;
}

bool EndRequested() noexcept
{
    return Ending;
}

void NoteEndSignal() noexcept
{
    // Relaxed order is enough because the flag publishes no other data.
    EndSignal.store(true, std::memory_order_relaxed);
}

bool EndSignalled() noexcept
{
    return Ending || EndSignal.load(std::memory_order_relaxed);
}

void MarkRunFailed() noexcept
{
    FailedRun = true;
}

bool RunFailed() noexcept
{
    return FailedRun;
}

void ResetRunFailed() noexcept
{
    FailedRun = false;
    Ending = false;
    EndSignal.store(false, std::memory_order_relaxed);
}

WideString OneLine(std::u16string_view text)
{
    WideString line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The CR of a CR LF pair is dropped and its LF gives the blank, so "a\r\nb" becomes "a b",
        // while LF CR gives two blanks.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue;
        }
        line.push_back(c == u'\r' || c == u'\n' ? u' ' : c);
    }
    return line;
}

std::string ConsoleLine(std::string_view kind, std::u16string_view text)
{
    std::string line(kind);
    line += WideToUtf8(OneLine(text));
    line += '\n';
    return line;
}

void WriteConsoleLine(std::string_view kind, std::u16string_view text)
{
    // The line is composed first so that it goes out in a single write.
    const std::string line = ConsoleLine(kind, text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace kelvara
