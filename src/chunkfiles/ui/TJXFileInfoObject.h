#pragma once

#include "chunkfiles/ui/IJXFileInfo.h"
#include "platform/com/TInterfacedObject.h"

#include <QImage>

#include <optional>

namespace kelvara {

// The information fields of a setting file, read in the best language of UILanguages from
// the direct children of its first top-level chunk: "TITL", "DESC", "LABL" (the title when
// missing), "URL " and the picture "PNG " (none when missing or not a PNG image).
struct TSetFileFields
{
    WideString Title;
    WideString Description;
    WideString Label;
    WideString URL;
    std::optional<QImage> Image;
};

// Reads the fields of the file. A file up to 10 MiB is parsed in memory, a larger one on
// disk; an encrypted file under a known key text gives its content's fields, one under an
// unknown key those of the "ENCR" form (empty), without asking for a password. Raises
// EIFFError "Invalid or missing root node." when the file cannot be opened or holds no
// top-level chunk, and whatever reading raises.
TSetFileFields ReadSetFileFields(const WideString &fileName);

// The information object of one file, implementing `I` (IJXFileInfo or one derived from it)
// and IJXFileInfo. Made with its file read; raises as ReadSetFileFields does.
template <class I>
class TJXFileInfoOf : public TInterfacedObject<I>
{
public:
    explicit TJXFileInfoOf(const WideString &wsFilename)
        : FFilename(wsFilename)
        , FFields(ReadSetFileFields(wsFilename))
    {}

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IJXFileInfo::IID) {
            *obj = static_cast<IJXFileInfo *>(this);
            this->_AddRef();
            return S_OK;
        }
        return TInterfacedObject<I>::QueryInterface(iid, obj);
    }

    WideString Filename() override { return FFilename; }
    WideString Title() override { return FFields.Title; }
    WideString Description() override { return FFields.Description; }
    WideString Label_() override { return FFields.Label; }
    WideString URL() override { return FFields.URL; }
    const QImage *Image() override { return FFields.Image ? &*FFields.Image : nullptr; }

private:
    WideString FFilename;
    TSetFileFields FFields;
};

// The information of any setting file.
class TJXFileInfoObject final : public TJXFileInfoOf<IJXFileInfo>
{
public:
    using TJXFileInfoOf::TJXFileInfoOf;
};

// A setting file's information.
class TJXSetFileInfo final : public TJXFileInfoOf<IJXSetFileInfo>
{
public:
    using TJXFileInfoOf::TJXFileInfoOf;
};

// A folder's information, read from its "JXDirInfo.jxi"; Filename is that file's path.
class TJXDirectoryInfo final : public TJXFileInfoOf<IJXDirectoryInfo>
{
public:
    explicit TJXDirectoryInfo(const WideString &wsPath);
};

extern template class TJXFileInfoOf<IJXFileInfo>;
extern template class TJXFileInfoOf<IJXSetFileInfo>;
extern template class TJXFileInfoOf<IJXDirectoryInfo>;

} // namespace kelvara
