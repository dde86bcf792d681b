#pragma once

#include "signals/IContainedObject.h"
#include "signals/TCustomSource.h"

#include <cstdint>

namespace kelvara {

class TCustomMIMO;
class TJXDataOutputBase;

// An output of a processing object (TCustomMIMO): a source that belongs to exactly one
// processing object, which aggregates it. A reference to the output counts on the
// processing object, and what the output does not implement (ISink, IMIMO,
// ISourceContainer) the processing object answers; so the input and feedback tests see
// through an output to its processing object. Its container is the processing object.
//
// Made with the processing object as controller, by the processing object's AddOutput
// family, which owns it until DeleteOutput or its own end. The output's own set-up makes
// only its sub-objects; the processing object initialises the outputs it has when it is
// set up. Outputs are not numbered and cannot be duplicated. Main thread only.
class TCustomBaseOutput : public TInterfaced<TCustomSource, IContainedObject>
{
public:
    KELVARA_CLASS_GUID("{D31936E2-1DA9-4FAF-8DF7-00E802238BC6}")

    explicit TCustomBaseOutput(IInterface *controller);

    TComPtr<IInterface> GetContainer() override;
    // Its own picture; without one that of its processing object.
    std::int32_t GetImageIndex() const override;
    // The name its processing object gives it (GetOutputName), unless nfNoPrefix asks for
    // the output's own name among outputs that have names of their own.
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    using TCustomSource::GetName;
    // Deleted through its processing object (DeleteOutput).
    void Delete() override;
    // Switching to cmAsSource takes the colour of the input with the output's index, else
    // of input 0.
    void SetColorMode(TColorMode value) override;
    // Passes an input's change on: the colour when following the source, the new-data,
    // stream and name bits as they are, and the properties of CopySourceProperties. Answers
    // the bits that CopySourceProperties did not handle.
    virtual std::uint32_t ChangeSourceProperties(ISource *aSource, std::uint32_t dwMask);
    // The output as one that holds its data as one data object; nil for other outputs. Asked
    // for every block a worker block hands on, where a dynamic cast would walk the classes.
    virtual TJXDataOutputBase *AsJXDataOutput() noexcept { return nullptr; }

    // The owning processing object; nil until it lists the output.
    TCustomMIMO *MIMO() const noexcept { return FMIMO; }

protected:
    // Only CreateSubObjects: the processing object runs the other two steps.
    void Initialize() override;
    void CreateSubObjects() override;

private:
    friend class TCustomMIMO;

    TCustomMIMO *FMIMO = nullptr;
};

} // namespace kelvara
