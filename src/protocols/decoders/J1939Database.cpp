#include "protocols/decoders/J1939Database.h"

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

bool FileExists(const WideString &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(path)), error);
}

} // namespace

WideString J1939DatabasePath()
{
    if (!PathSet().empty()) {
        return PathSet();
    }
    const WideString program = GetModuleFileNameText();
    const WideString folder = program.substr(0, program.rfind(u'/') + 1);
    WideString besideProgram = folder + WideString(DatabaseName);
    if (FileExists(besideProgram)) {
        return besideProgram;
    }
    return folder + u"../share/kelvara/" + WideString(DatabaseName);
}

void SetJ1939DatabasePath(const WideString &path)
{
    PathSet() = path;
}

bool DatabasePresent()
{
    return FileExists(J1939DatabasePath());
}

} // namespace kelvara
