/*
 * Works out where the database file lies afresh on each call, so a changed override or a newly
 * copied file takes effect at once.
 */
#include "protocols/decoders/J1939Database.h"

#include "common/FileSystemRoutines.h"
#include "common/SystemRoutines.h"

#include <filesystem>
#include <system_error>

namespace kelvara {
namespace {

constexpr std::u16string_view DatabaseName = u"Data.jxr";

WideString &PathSet()
{
    static WideString path;
    return path;
}

} // namespace

WideString J1939DatabasePath()
{
    if (!PathSet().empty()) {
        return PathSet();
    }
    const WideString program = GetModuleFileNameText();
    // Keeps the slash: "/opt/bin/app" gives "/opt/bin/". Without a slash, npos + 1 wraps to 0 and
    // the folder is empty.
    const WideString folder = program.substr(0, program.rfind(u'/') + 1);
    WideString besideProgram = folder + WideString(DatabaseName);
    if (RegularFileExists(besideProgram)) {
        return besideProgram;
    }
    // Returned without a test for existence, which DatabasePresent makes.
    return folder + u"../share/kelvara/" + WideString(DatabaseName);
}

void SetJ1939DatabasePath(const WideString &path)
{
    PathSet() = path;
}

bool DatabasePresent()
{
    return RegularFileExists(J1939DatabasePath());
}

} // namespace kelvara
