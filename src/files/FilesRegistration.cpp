#include "files/FilesRegistration.h"

#include "files/FileNameOptions.h"
#include "files/TDataFileFormats.h"
#include "files/TMATFileFormat.h"
#include "files/TMATStreamFormat.h"
#include "foundation/EnumItemInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvara {

void RegisterFilesLibrary()
{
    static constexpr std::array<std::uint32_t, 2> FileNameOptionTextIDs{0x10005E, 0x100258};
    RegisterEnumItemTextIDs(&TypeInfoFileNameOption, FileNameOptionTextIDs);
    RegisterEnumItemTextIDs(&TypeInfoFileNameOptions, FileNameOptionTextIDs);
    TDataFileFormats &formats = DataFileFormats();
    if (formats.GetFormatFromID(TMATFileFormat().FileTypeID()) == nullptr) {
        formats.Add(std::make_unique<TMATFileFormat>());
    }
    std::vector<TStreamFormatClass> &streamFormats = StreamFormatClasses();
    if (std::none_of(streamFormats.begin(), streamFormats.end(), [](const TStreamFormatClass &c) {
            return c.Format == &TMATStreamFormat::FormatName;
        })) {
        streamFormats.insert(streamFormats.begin(), StreamFormatClassOf<TMATStreamFormat>());
    }
}

} // namespace kelvara
