/*
 * Finds out in pool tasks which listed files exist and keeps the answers in FStates, keyed by file
 * name. CheckFilesExist starts one task for each file not already being checked; the task's
 * OnReady passes the answer through the receiver to Received, which updates the state and calls
 * OnChecked. Enabled and Checking only look into that map, so they answer without touching the
 * disk.
 */
#include "app/mainwindow/logic/TRecentFilesCheck.h"

#include "app/mainwindow/logic/TRecentFiles.h"
#include "common/tasks/TJxCustomTask.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvara {

struct TRecentFilesCheck::TReceiver
{
    TRecentFilesCheck *Owner;
};

namespace {

// Tests one file in a pool thread and hands the answer to the receiver, when it still exists,
// on the main thread.
class TFileExistsTask final : public TJxTask
{
public:
    // FUtf8Name is made from FFileName, as the parameter has been moved from by then; FFileName
    // must therefore stay declared first.
    TFileExistsTask(WideString fileName,
                    TRecentFilesCheck::TExistsTest exists,
                    std::function<void(const WideString &, bool)> deliver)
        : FFileName(std::move(fileName))
        , FUtf8Name(WideToUtf8(FFileName))
        , FExists(std::move(exists))
    {
        OnReady = [deliver = std::move(deliver)](TJxCustomTask &sender) {
            const auto &task = static_cast<TFileExistsTask &>(sender);
            deliver(task.FFileName, task.FFound);
        };
    }

    const char *ClassName() const noexcept override { return "TFileExistsTask"; }

protected:
    void Execute() override { FFound = FExists(FUtf8Name); }

private:
    WideString FFileName;
    std::string FUtf8Name;
    TRecentFilesCheck::TExistsTest FExists;
    bool FFound = false;
};

} // namespace

TRecentFilesCheck::TRecentFilesCheck(const TRecentFiles &files, TExistsTest exists)
    : FFiles(files)
    , FExists(exists ? std::move(exists) : TExistsTest(&TRecentFilesCheck::FileExists))
    , FReceiver(std::make_shared<TReceiver>(TReceiver{this}))
{}

TRecentFilesCheck::~TRecentFilesCheck() = default;

bool TRecentFilesCheck::FileExists(const std::string &utf8FileName) noexcept
{
    std::error_code error;
    // With an error code the lookup answers false instead of throwing, so a file that cannot be
    // examined counts as missing.
    return std::filesystem::exists(std::filesystem::path(utf8FileName), error);
}

std::int32_t TRecentFilesCheck::CheckFilesExist()
{
    const auto &items = FFiles.Items();
    // States of files no longer listed go here, except those with a check running, which Received
    // erases when the answer arrives.
    std::erase_if(FStates, [&items](const auto &entry) {
        return !entry.second.Checking
               && std::find(items.begin(), items.end(), entry.first) == items.end();
    });
    std::int32_t started = 0;
    for (const WideString &fileName : items) {
        // A new file gets a disabled state; a known one keeps its last answer while it is checked
        // again.
        TState &state = FStates[fileName];
        if (state.Checking) {
            continue;
        }
        state.Checking = true;
        std::weak_ptr<TReceiver> receiver = FReceiver;
        auto deliver = [receiver](const WideString &name, bool exists) {
            if (const std::shared_ptr<TReceiver> alive = receiver.lock()) {
                alive->Owner->Received(name, exists);
            }
        };
        (new TFileExistsTask(fileName, FExists, std::move(deliver)))->Start();
        ++started;
    }
    return started;
}

void TRecentFilesCheck::Received(const WideString &fileName, bool exists)
{
    const auto &items = FFiles.Items();
    if (std::find(items.begin(), items.end(), fileName) == items.end()) {
        // Removed from the list meanwhile: nothing to change.
        FStates.erase(fileName);
        return;
    }
    TState &state = FStates[fileName];
    // The state is settled before OnChecked runs, so a handler that asks Enabled or Checking gets
    // the new answer.
    state.Checking = false;
    state.Enabled = exists;
    if (OnChecked) {
        OnChecked(fileName, exists);
    }
}

bool TRecentFilesCheck::Enabled(const WideString &fileName) const
{
    // Looking up with find answers false for an unknown name without adding a state for it.
    const auto found = FStates.find(fileName);
    return found != FStates.end() && found->second.Enabled;
}

bool TRecentFilesCheck::Checking(const WideString &fileName) const
{
    const auto found = FStates.find(fileName);
    return found != FStates.end() && found->second.Checking;
}

} // namespace kelvara
