/*
 * Implements an output that relies on its processing object for its name, its deletion and,
 * lacking its own, its picture. Queries on Self reach that object's IMIMO through aggregation.
 * Changes of an input arrive in ChangeSourceProperties, which takes over colour and properties and
 * passes the notification bits on.
 */
#include "signals/TCustomBaseOutput.h"

#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "signals/IMIMO.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomMIMO.h"

namespace kelvara {

TCustomBaseOutput::TCustomBaseOutput(IInterface *controller)
    : TInterfaced(controller)
{
    SetNumber(0);
    FColorAndColorModeStdValues = {-1, -2};
}

void TCustomBaseOutput::Initialize()
{
    CreateSubObjects();
}

void TCustomBaseOutput::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    InterfaceItems().UnRegisterInterfaceItem("Delete");
    InterfaceItems().UnRegisterInterfaceItem("Duplicate");
    SetContainer(GetController().Get());
}

TComPtr<IInterface> TCustomBaseOutput::GetContainer()
{
    return TCustomSource::GetContainer();
}

std::int32_t TCustomBaseOutput::GetImageIndex() const
{
    const std::int32_t own = TCustomSource::GetImageIndex();
    if (own != -1) {
        return own;
    }
    const TComPtr<IInterface> container = const_cast<TCustomBaseOutput *>(this)->GetContainer();
    const TComPtr<IJXObject> named = Query<IJXObject>(container.Get());
    return named ? named->GetImageIndex() : own;
}

WideString TCustomBaseOutput::GetName(std::int32_t nDepth, TNameFlags options) const
{
    auto *self = const_cast<TCustomBaseOutput *>(this);
    const TComPtr<IMIMO> mimo = Query<IMIMO>(self->Self());
    // nfNoPrefix alone still goes to GetOutputName; the output's own name needs that flag together
    // with GetHaveOutputsOwnName, or no IMIMO to ask.
    if (mimo && !(options.Contains(TNameFlag::nfNoPrefix) && mimo->GetHaveOutputsOwnName())) {
        return mimo->GetOutputName(self, nDepth, options);
    }
    return TCustomSource::GetName(nDepth, options);
}

void TCustomBaseOutput::Delete()
{
    // An output already being destroyed must not ask for its deletion again.
    if (FMIMO != nullptr && !Destroying()) {
        FMIMO->DeleteOutput(FMIMO->IndexOfOutput(Self()));
    }
}

void TCustomBaseOutput::SetColorMode(TColorMode value)
{
    if (value != GetColorMode() && value == TColorMode::cmAsSource) {
        if (const TComPtr<IMIMO> mimo = Query<IMIMO>(Self())) {
            const std::int32_t index = mimo->IndexOfOutput(Self());
            const std::int32_t inputs = mimo->GetSourceCount();
            // With 2 inputs, output 1 follows input 1, while output 2, or a negative index, falls
            // back to input 0.
            const std::int32_t followed = index >= 0 && index < inputs ? index : 0;
            if (const TComPtr<ISource> input = mimo->GetSource(followed)) {
                SetColor(input->GetColor());
            }
        }
    }
    TCustomSource::SetColorMode(value);
}

std::uint32_t TCustomBaseOutput::ChangeSourceProperties(ISource *aSource, std::uint32_t dwMask)
{
    // Each HoldChanges needs its ReleaseChanges, so the catch block releases before it rethrows.
    HoldChanges(false);
    std::uint32_t result = 0;
    try {
        if ((dwMask & ChangeColor) != 0 && GetColorMode() == TColorMode::cmAsSource) {
            SetColor(aSource->GetColor());
        }
        // The top four bits go on unchanged and bits 0 to 26 go to CopySourceProperties; bit 27
        // reaches neither. A mask of 0x90000005 splits into 0x90000000 and 5.
        Changed(dwMask & 0xF0000000U);
        result = CopySourceProperties(aSource, dwMask & 0x07FFFFFFU);
    } catch (...) {
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
    return result;
}

} // namespace kelvara
