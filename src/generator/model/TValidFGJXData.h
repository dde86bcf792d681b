#pragma once

#include "data/arrays/JXVarType.h"
#include "generator/model/IAWG.h"
#include "generator/model/TValidFG.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IArrayNewAccessor;

// A described generator with an arbitrary waveform: it keeps the waveform as the user gave
// it (FDataArbitrary), prepares from it the data for the waveform memory (FData: peak 1, on
// a regular grid, of a length the generator allows, as 32-bit floats) whenever the signal
// type is arbitrary, and offers a 32-bit float working copy for raw access (IAwgOld). A new
// prepared waveform is reported as setting 62, new arbitrary data as setting 63. Main
// thread.
class TValidFGJXData : public TValidFG, public IAWG
{
public:
    explicit TValidFGJXData(const WideString &wsText = {});
    ~TValidFGJXData() override;

    void GetDataArbitrary(TComPtr<IJXData> &data) override { data = FDataArbitrary; }
    // Stores the waveform and writes its length as the arbitrary length (validated: an
    // empty object leaves the length as it was); prepares it at once while the signal type
    // is arbitrary. The same object again changes nothing.
    void SetDataArbitrary(IJXData *data) override;
    [[nodiscard]] HRESULT CheckDataSizeArbitrary(std::int64_t &value) override
    {
        return TValidFG::CheckDataSizeArbitrary(value);
    }
    [[nodiscard]] HRESULT VerifySampleFrequencyArbitrary(double &dSampleFrequency) override
    {
        return TValidFG::VerifySampleFrequencyArbitrary(dSampleFrequency);
    }

    // Prepares `data` for the waveform memory and makes it the waveform in use. Data other
    // than the arbitrary waveform handed in while the signal type is not arbitrary (a
    // sweep) is kept for the next switch to arbitrary.
    void SetData(IJXData *data);
    // The prepared waveform (nil before any) and its length.
    TComPtr<IJXData> Data() const { return FData; }
    std::int64_t DataSize() const noexcept { return FDataSize; }

    // The working copy of FDataArbitrarySize samples (zeros without arbitrary data), nil
    // and 0 when there is none; valid until the paired UnlockData. With bDataWasChanged the
    // samples, scaled to peak 1, become the new arbitrary waveform; at an arbitrary length
    // of 0 (a load that found no samples) the generator is left without any waveform.
    float *LockData(std::int32_t &dwCount) override;
    void UnlockData(bool bDataWasChanged) override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return TValidFG::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return TValidFG::_AddRef(); }
    std::int32_t _Release() noexcept override { return TValidFG::_Release(); }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    void FGCurrentChanging(TObject *sender) override;
    void DataSizeArbitraryChanged(std::int64_t value) override;
    // Reports setting 63.
    virtual void DataArbitraryChanged();

    std::vector<TJXVarType> FDataTypesAllowed{vtFloat32};

private:
    bool SignalTypeIsArbitrary() const noexcept;
    // `data` normalised, on a regular grid and of an allowed length and sample type;
    // FDataSize, its length on entry, becomes the length the generator takes.
    TComPtr<IJXData> PreparedData(IJXData *data);
    // Forgets the arbitrary waveform, its working copy and what was prepared from it.
    void DropDataArbitrary();
    void BuildWorkingCopy();

    TComPtr<IJXData> FData;
    // Identity of the data last given to SetData; holds no reference.
    const void *FDataWeakRef = nullptr;
    std::int64_t FDataSize = 0;
    TComPtr<IJXData> FDataArbitrary;
    bool FInternalDataAboutToBeUsed = false;
    std::int64_t FSignalTypePrevious = 0;
    TComPtr<IJXData> FDataArbitrarySingle;
    std::int64_t FDataArbitrarySize = 0;
    // Raw access to the working copy between LockData and UnlockData.
    TComPtr<IArrayNewAccessor> FLockAccess;
};

// Hands `data` to a generator: as its arbitrary waveform (IAWG), or through its raw
// samples (IAwgOld: length, conversion, peak at the generator's resolution, signal type
// arbitrary); false when it offers neither.
bool LoadDataIntoGenerator(IFunctionGenerator *generator, IJXData *data);
// The generator can be saved and loaded and its current settings can write any of signal
// type, frequency, amplitude, offset and symmetry.
bool CanLoadGenerator(IFunctionGenerator *generator);

} // namespace kelvara
