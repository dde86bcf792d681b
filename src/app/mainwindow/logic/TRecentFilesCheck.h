#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kelvara {

class TRecentFiles;

// Whether each recent file still exists, so that the recent-files menu greys out the ones
// that are gone. Each check runs in a pool task, so a slow or hanging network drive never
// holds up the menu; the result comes back through the task pool's ready queue. An entry is
// disabled until its first check has found the file. Owned by the main window beside the
// list it checks, which must outlive it; results that arrive after it has gone are dropped.
// Main thread.
class TRecentFilesCheck
{
public:
    // Whether a file exists; runs in a pool thread. The program's test follows links.
    using TExistsTest = std::function<bool(const std::string &utf8FileName)>;

    explicit TRecentFilesCheck(const TRecentFiles &files, TExistsTest exists = {});
    ~TRecentFilesCheck();
    TRecentFilesCheck(const TRecentFilesCheck &) = delete;
    TRecentFilesCheck &operator=(const TRecentFilesCheck &) = delete;

    // Starts a check for each listed file whose check is not running; answers how many
    // started.
    std::int32_t CheckFilesExist();

    // Whether the menu entry of the file is enabled: true once a check found the file.
    bool Enabled(const WideString &fileName) const;
    bool Checking(const WideString &fileName) const;

    // A check has ended for a file that is still listed: `enabled` says whether it exists.
    std::function<void(const WideString &fileName, bool enabled)> OnChecked;

    static bool FileExists(const std::string &utf8FileName) noexcept;

private:
    struct TState
    {
        bool Checking = false;
        bool Enabled = false;
    };
    struct TReceiver;

    void Received(const WideString &fileName, bool exists);

    const TRecentFiles &FFiles;
    TExistsTest FExists;
    std::map<WideString, TState> FStates;
    // The results' way back: the tasks hold it weakly, so the receiver's end with this
    // object drops the results still on their way.
    std::shared_ptr<TReceiver> FReceiver;
};

} // namespace kelvara
