#include "files/FilesRegistration.h"

#include "files/FileNameOptions.h"
#include "foundation/EnumItemInfo.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterFilesLibrary()
{
    static constexpr std::array<std::uint32_t, 2> FileNameOptionTextIDs{0x10005E, 0x100258};
    RegisterEnumItemTextIDs(&TypeInfoFileNameOption, FileNameOptionTextIDs);
    RegisterEnumItemTextIDs(&TypeInfoFileNameOptions, FileNameOptionTextIDs);
}

} // namespace kelvara
