#pragma once

#include "files/TCustomDataFileFormat.h"
#include "files/TMATStream.h"

#include <string>
#include <vector>

namespace kelvara {

class ISource;
class ISourceContainer;

// The "Matlab files" format (*.mat, file type 1, no options): the current data of sources
// and source containers as one MAT level 5 file, one variable per object - "src" + n for a
// source (or a container of one output), "msrc" + n for a container whose outputs share one
// timing (Data N x C), "amsrc" + n for other containers (a struct array "Srcs" C x 1).
// Samples are single precision up to 32 bits of resolution, else double. An object whose
// data is too large for the format is refused before the file is made. Main thread.
class TMATFileFormat : public TCustomDataFileFormat
{
public:
    TMATFileFormat();

    // Every object a source or source container, and some source with data.
    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) override;
    // Stops at the first object that cannot be written (a source without data, a container
    // without outputs) with false, keeping the variables written before it.
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        TMemIniFile *options) override;
};

// The "src" variable of one source; false, nothing written, without data or name.
bool WriteSourceVariable(TMATStream &writer, ISource *source, const std::string &name);
// The "msrc" variable of a container whose outputs share one timing.
bool WriteEqualSourcesVariable(TMATStream &writer,
                               ISourceContainer *container,
                               const std::string &name);
// The "amsrc" variable of any other container.
bool WriteUnequalSourcesVariable(TMATStream &writer,
                                 ISourceContainer *container,
                                 const std::string &name);
// Writes the fields of `fieldNames` for the source after `previous` (the field-name element
// or the previous source's last field) and answers the "Data" matrix. Fields the source's
// domain has no value for are empty 0 x 0 doubles.
PMATItem WriteSourceFields(TMATStream &writer,
                           ISource *source,
                           PMATItem previous,
                           const std::vector<std::string> &fieldNames);

} // namespace kelvara
