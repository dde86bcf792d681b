#pragma once

#include "platform/rtl/TFileStream.h"

namespace kelvara {

// The program's file stream: a plain file stream, named so that the chunk files and the
// data files open files through one class. Opens with the file-mode words of TFileStream.
class TJxFileStream : public TFileStream
{
public:
    using TFileStream::TFileStream;
};

} // namespace kelvara
