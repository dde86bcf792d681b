#pragma once

#include "generator/model/TValidFGJXData.h"

#include <memory>

namespace kelvara {

class TCustomGeneratorExtension;

// The program's simulated function generator: a described generator with an arbitrary
// waveform that writes nothing to any hardware. Every setting is validated and stored as
// on a real generator of the same description; the demonstration oscilloscope turns its
// current settings into the signal of its first channel. Made from a model's short name or
// a description text through CreateObject; alive while referenced. Main thread.
class TDemoFG : public TValidFGJXData
{
public:
    KELVARA_CLASS_GUID("{DA42A4BE-2B79-4AE5-A81A-7F8205BC4168}")

    explicit TDemoFG(const WideString &wsText = {});
    ~TDemoFG() override;

    TComPtr<IEnumDevice> GetEnumDevice() override;

protected:
    void CreateSubObjects() override;
    // Adds the sweep extension (through the installed factory) to a generator whose
    // sample-mode waveform can be longer than 1048575 samples.
    void AfterInitialize() override;
    // Adds "DMID" (product ID and brand code of the model's instrument) for a recognised
    // model.
    [[nodiscard]] std::uint32_t
    SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
};

// Makes the sweep extension of a demonstration generator. Installed by the sweep's
// registration; without one no generator gets a sweep. Main thread.
using TSweepExtensionFactory =
    std::unique_ptr<TCustomGeneratorExtension> (*)(TValidFGJXData *generator);
void SetSweepExtensionFactory(TSweepExtensionFactory factory) noexcept;
TSweepExtensionFactory SweepExtensionFactory() noexcept;

} // namespace kelvara
