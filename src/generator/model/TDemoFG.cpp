/*
 * Builds the simulated generator on top of TValidFGJXData, with demo names, a picture, an optional
 * sweep extension and a model mark in its saved data. The sweep is reached only through a factory
 * kept in one global, which AfterInitialize reads, so the factory has to be installed before a
 * generator is initialised. The set-up and saving steps run the base version first and then add
 * their own part.
 */
#include "generator/model/TDemoFG.h"

#include "common/TextTable.h"
#include "generator/extensions/TCustomGeneratorExtension.h"
#include "instruments/devices/DemoModelChunk.h"
#include "instruments/devices/TEnumDeviceDemo.h"

namespace kelvara {

namespace {

constexpr std::uint32_t DemoTextID = 0x100032;
constexpr std::uint32_t DemoGeneratorTextID = 0x100033;
// The picture of a generator of no particular model.
constexpr std::int32_t NoModelImageIndex = 6;
// The longest sample-mode waveform that needs no sweep extension.
constexpr std::int64_t SweepDataSizeLimit = 0xFFFFF;

TSweepExtensionFactory GSweepExtensionFactory = nullptr;

// `prefix`, a blank and `name`.
WideString Prefixed(std::uint32_t prefixID, const WideString &name)
{
    return UITexts.GetItem(prefixID) + u" " + name;
}

} // namespace

void SetSweepExtensionFactory(TSweepExtensionFactory factory) noexcept
{
    GSweepExtensionFactory = factory;
}

TSweepExtensionFactory SweepExtensionFactory() noexcept
{
    return GSweepExtensionFactory;
}

TDemoFG::TDemoFG(const WideString &wsText)
    : TValidFGJXData(wsText)
{
    FProductID = 1;
    FSubID = 2;
    const WideString name = GetName();
    // A description with no name, or with the placeholder Custom, gets the general demo text; any
    // other name is kept behind the demo prefix. The short name follows the same rule with CSTM.
    SetName(name.empty() || name == u"Custom" ? UITexts.GetItem(DemoGeneratorTextID)
                                              : Prefixed(DemoTextID, name));
    const WideString shortName = GetNameShort();
    SetNameShort(shortName.empty() || shortName == u"CSTM" ? UITexts.GetItem(DemoTextID)
                                                           : Prefixed(DemoTextID, shortName));
}

TDemoFG::~TDemoFG() = default;

TComPtr<IEnumDevice> TDemoFG::GetEnumDevice()
{
    return TComPtr<IEnumDevice>(new TEnumDeviceDemoFG());
}

void TDemoFG::CreateSubObjects()
{
    TValidFGJXData::CreateSubObjects();
    FImageIndex = FGeneratorType == TGeneratorType::gtNone
                      ? NoModelImageIndex
                      : GetDeviceImageIndex(ScopeTypeOf(FGeneratorType),
                                            TDeviceKinds{TDeviceKind::dkGenerator});
}

void TDemoFG::AfterInitialize()
{
    TValidFGJXData::AfterInitialize();
    const auto sampleMode = static_cast<std::size_t>(TGeneratorMode::gmSampleFrequency);
    // The bound is exclusive: a maximum of 1048575 samples gets no sweep, 1048576 does. The
    // factory may also return null, and then nothing is added.
    if (GSweepExtensionFactory && FLimits.narDataSizeMax[sampleMode] > SweepDataSizeLimit) {
        if (std::unique_ptr<TCustomGeneratorExtension> sweep = GSweepExtensionFactory(this)) {
            AddExtension(std::move(sweep));
        }
    }
}

std::uint32_t TDemoFG::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TValidFGJXData::SaveData(aIFF, aChunk, dwOptions);
    // Without a model there is no scope type to record, so the saved data is that of the base.
    if (FGeneratorType != TGeneratorType::gtNone) {
        SaveDemoModelID(aIFF, aChunk, ScopeTypeOf(FGeneratorType));
    }
    return result;
}

} // namespace kelvara
