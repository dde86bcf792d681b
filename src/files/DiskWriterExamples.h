#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TSinkDiskWriter;

// What the disk writer's control window shows, without the window.

// The edited text without its extension (a dot after the last folder separator and what
// follows); a text without one comes back unchanged.
WideString BaseFileNameWithoutExtension(const WideString &text);

// The two example lines of the file names the disk writer will make for the edited base
// name (its folders left out): one line for all sources in one file, else one line for
// source 1 and one for source 2; each with the first two chunk files and " ..." when every
// chunk gets a file of its own.
struct TDiskWriterExamples
{
    WideString First;
    WideString Second;
};
TDiskWriterExamples DiskWriterExamples(const TSinkDiskWriter &diskWriter, const WideString &editedText);

} // namespace kelvara
