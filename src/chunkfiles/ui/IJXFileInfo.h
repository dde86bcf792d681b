#pragma once

#include "platform/com/IInterface.h"
#include "platform/rtl/WideString.h"

class QImage;

namespace kelvara {

// What a setting file or a folder of setting files says about itself, for the file index and
// the measurement-template window: its title, description, the label shown for its entry
// (the title unless the file names one), a link and a picture. Folder information answers
// IJXDirectoryInfo, a setting file's IJXSetFileInfo; both answer IJXFileInfo. The object
// keeps no link to the file. Main thread.
class IJXFileInfo : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{2A42CF3E-CA62-4ABA-B44D-058A8B6B6CF2}");

    // The file read: the setting file, or a folder's "JXDirInfo.jxi".
    virtual WideString Filename() = 0;
    virtual WideString Title() = 0;
    virtual WideString Description() = 0;
    virtual WideString Label_() = 0;
    virtual WideString URL() = 0;
    // The picture, borrowed for the object's lifetime; nil when the file has none.
    virtual const QImage *Image() = 0;

protected:
    ~IJXFileInfo() = default;
};

class IJXDirectoryInfo : public IJXFileInfo
{
public:
    static constexpr TGUID IID = TGUID::FromText("{40A5F8C5-5B0D-4702-962E-FD138907D47D}");

protected:
    ~IJXDirectoryInfo() = default;
};

class IJXSetFileInfo : public IJXFileInfo
{
public:
    static constexpr TGUID IID = TGUID::FromText("{018B25B3-D605-4346-8981-A7EDCA87C74D}");

protected:
    ~IJXSetFileInfo() = default;
};

} // namespace kelvara
