/*
 * Filters log lines by category and writes them to a sink or to standard error. All state sits in
 * one object behind one mutex, and each public function takes that lock before it touches the
 * state. The first query reads the environment variable, unless categories were set before it.
 */
#include "platform/rtl/CategoryLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace kelvara {

namespace {

struct TLogState
{
    std::mutex Lock;
    bool Loaded = false;
    bool All = false;
    std::vector<std::string> Categories;
    TLogSink Sink = nullptr;
};

TLogState &State()
{
    // Built on first use, so logging also works while other static objects are being constructed.
    static TLogState state;
    return state;
}

void ParseCategories(TLogState &state, std::string_view text)
{
    state.All = false;
    state.Categories.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text.find_first_of(", ;", i);
        const std::string_view name =
            text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        // The comparison is exact, so "All" would be an ordinary category name.
        if (name == "all") {
            state.All = true;
        } else if (!name.empty()) {
            // Neighbouring separators, as in "tasks, graph", give an empty name between them,
            // which is skipped.
            state.Categories.emplace_back(name);
        }
        if (end == std::string_view::npos) {
            break;
        }
        i = end + 1;
    }
    // Set last, so that a first load that throws is tried again by the next call.
    state.Loaded = true;
}

// Loads the categories from the environment on first use; the caller holds the lock.
void EnsureLoaded(TLogState &state)
{
    if (!state.Loaded) {
        const char *value = std::getenv("KELVARA_LOG");
        ParseCategories(state, value != nullptr ? value : "");
    }
}

bool EnabledLocked(TLogState &state, std::string_view category)
{
    EnsureLoaded(state);
    if (state.All) {
        return true;
    }
    for (const std::string &name : state.Categories) {
        if (name == category) {
            return true;
        }
    }
    return false;
}

} // namespace

bool LogEnabled(std::string_view category) noexcept
{
    TLogState &state = State();
    try {
        std::lock_guard lock(state.Lock);
        return EnabledLocked(state, category);
    } catch (...) {
        return false;
    }
}

void LogLine(std::string_view category, std::string_view text) noexcept
{
    TLogState &state = State();
    try {
        std::lock_guard lock(state.Lock);
        if (!EnabledLocked(state, category)) {
            return;
        }
        std::string line;
        // The 4 extra characters are the two brackets, the blank and the line break.
        line.reserve(category.size() + text.size() + 4);
        line += '[';
        line += category;
        line += "] ";
        for (const char c : text) {
            line += (c == '\n' || c == '\r') ? ' ' : c;
        }
        if (state.Sink != nullptr) {
            // The sink gets the line without a line break and runs with the lock held, so it must
            // not call back into this log.
            state.Sink(line);
            return;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // A log line that cannot be built is dropped; logging never disturbs the caller.
    }
}

void SetLogCategories(std::string_view categories)
{
    TLogState &state = State();
    std::lock_guard lock(state.Lock);
    // This also marks the categories as loaded, so the environment is not read afterwards.
    ParseCategories(state, categories);
}

void SetLogSink(TLogSink sink) noexcept
{
    TLogState &state = State();
    std::lock_guard lock(state.Lock);
    state.Sink = sink;
}

} // namespace kelvara
