#include "signals/TCustomSource.h"

#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/IObjectPicker.h"
#include "signals/ISink.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomSignal_p.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

using signal_detail::THoldBoth;
using signal_detail::TMarkScope;

namespace {

constexpr std::uint32_t TextVolt = 0x1000A4;

// Doubles differ unless equal; a NaN always differs.
bool DoubleDiffers(double a, double b) noexcept
{
    return !(a == b);
}

double SinglePowerOfTen(int exponent) noexcept
{
    return static_cast<double>(std::pow(10.0F, static_cast<float>(exponent)));
}

double Sign(double value) noexcept
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

} // namespace

TCustomSource::TCustomSource(IInterface *controller)
    : TSignalInterfaced(controller)
{}

TCustomSource::~TCustomSource() = default;

void TCustomSource::CreateSubObjects()
{
    TSignalInterfaced::CreateSubObjects();
    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "OutputRange", 0x10018D, 4500);
    items.RegisterInterfaceItem(this, "OutputRangeFixed", 0x10018A, 4500);
    items.RegisterInterfaceItem(this, "OutputRangeSnapToStd", 0x1001A2, 4500);
    items.RegisterInterfaceItem(this, "UnitUI", 0x10036D, 4500);
    items.SetVisible({"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd"}, false);
    items.RegisterInterfaceItem(this, "ColorAndColorMode", 0x100147, 4500);
    items.RegisterInterfaceItem(this, "DisconnectAllSinks", 0x100025, 2400);
    items.RegisterInterfaceItem(this, "DisconnectSinksDialog", 0x100023, 2400);
    items.SetEnabled({"DisconnectAllSinks", "DisconnectSinksDialog"}, false);
    items.SetGroupable("DisconnectSinksDialog", false);
    SetNameID(0x10001E);
    SetColorMode(TColorMode::cmAuto);
    SetUnit(GlobalUnitText(TextVolt));
}

TCustomSignal *TCustomSource::NewInstance() const
{
    return CreateObject<TCustomSource>();
}

bool TCustomSource::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == ISource::IID) {
        *obj = static_cast<ISource *>(this);
        return true;
    }
    return TSignalInterfaced::GetInterface(iid, obj);
}

void TCustomSource::UnregisterColorAndModeProperty()
{
    InterfaceItems().UnRegisterInterfaceItem("ColorAndColorMode");
}

void TCustomSource::SetColor(std::int32_t value)
{
    if (value == FColor) {
        return;
    }
    FColor = value;
    if (value == -1 && FColorMode != TColorMode::cmAsSource) {
        SetColorMode(TColorMode::cmAuto);
    }
    Changed(ChangeColor);
    InterfaceItems().Changed("ColorAndColorMode");
}

void TCustomSource::SetColorMode(TColorMode value)
{
    if (value == FColorMode) {
        return;
    }
    FColorMode = value;
    if (value == TColorMode::cmAuto) {
        SetColor(-1);
    }
    InterfaceItems().Changed("ColorAndColorMode");
}

std::int32_t TCustomSource::GetColorAndColorMode() const noexcept
{
    switch (FColorMode) {
    case TColorMode::cmAuto:
        return -1;
    case TColorMode::cmAsSource:
        return -2;
    case TColorMode::cmUser:
        break;
    }
    return FColor;
}

void TCustomSource::SetColorAndColorMode(std::int32_t value)
{
    if (value == -1) {
        SetColorMode(TColorMode::cmAuto);
    } else if (value == -2) {
        SetColorMode(TColorMode::cmAsSource);
    } else {
        SetColorMode(TColorMode::cmUser);
        SetColor(value);
    }
}

void TCustomSource::SetSampleFrequency(double value)
{
    if (DoubleDiffers(value, FSampleFrequency)) {
        FSampleFrequency = value;
        Changed(ChangeSampleFrequency);
    }
}

void TCustomSource::SetBinsPerHz(double value)
{
    if (DoubleDiffers(value, FBinsPerHz)) {
        FBinsPerHz = value;
        Changed(ChangeBinsPerHz);
    }
}

void TCustomSource::SetStartVal(double value)
{
    if (DoubleDiffers(value, FStartVal)) {
        FStartVal = value;
        Changed(ChangeStartValue);
    }
}

void TCustomSource::SetPreSamples(std::int64_t value)
{
    if (value != FPreSamples) {
        FPreSamples = value;
        Changed(ChangePreSamples);
    }
}

void TCustomSource::SetResolution(std::int32_t value)
{
    if (value != FResolution) {
        FResolution = value;
        Changed(ChangeResolution);
    }
}

void TCustomSource::SetDataSize(std::int64_t value)
{
    if (value != FDataSize) {
        FDataSize = value;
        Changed(ChangeDataSize);
    }
}

std::uint16_t TCustomSource::GetDataType() const noexcept
{
    return DataTypeToVarType(FDataTypeSI);
}

void TCustomSource::SetDataType(std::uint16_t value)
{
    if (FSinks.empty()) {
        FDataTypeSI = VarTypeToDataType(value);
    }
}

void TCustomSource::SetDataTypeSI(std::uint32_t value)
{
    if (FSinks.empty()) {
        FDataTypeSI = value;
    }
}

void TCustomSource::SetUnit(const WideString &value)
{
    SetUnitEx(value, false);
}

void TCustomSource::SetUnitEx(const WideString &aUnit, bool bForce)
{
    if ((FUnitLocked && !bForce) || !DifferentUnit(aUnit, FUnit)) {
        return;
    }
    FUnit = aUnit;
    Changed(ChangeUnit);
    InterfaceItems().Changed("UnitUI");
    InterfaceItems().AttributeChanged("OutputRange", "Unit");
}

WideString TCustomSource::GetUnitUI() const
{
    if (FDataDistribution == 2 && !UnitHasFunction(FUnit)) {
        return UnitToDisplayText(UnitWithFunctionPrefix(FUnit));
    }
    return UnitToDisplayText(FUnit);
}

void TCustomSource::SetUnitUI(const WideString &value)
{
    const WideString unit = UnitFromDisplayText(value);
    FUnitLocked = !SameUnit(unit, NoUnitText);
    SetUnitEx(unit, /*bForce=*/true);
}

void TCustomSource::SetMinVal(double value)
{
    SetMinMaxVal(value, FBounds.rHigh, false);
}

void TCustomSource::SetMaxVal(double value)
{
    SetMinMaxVal(FBounds.rLow, value, false);
}

void TCustomSource::SetMinMaxVal(double rMin, double rMax, bool bForce)
{
    if (FOutputRangeFixed && !bForce) {
        return;
    }
    FBoundsOriginal = {rMin, rMax};
    UpdateOutputRange();
}

void TCustomSource::SetMinMaxVal(const TBounds &bounds, bool bForce)
{
    SetMinMaxVal(bounds.rLow, bounds.rHigh, bForce);
}

Variant TCustomSource::GetOutputRange() const
{
    return VarRangeCreate(FBounds.rLow, FBounds.rHigh);
}

void TCustomSource::SetOutputRange(const Variant &value)
{
    const Variant range = VarAsRange(value);
    const double low = VarRangeLow(range);
    const double high = VarRangeHigh(range);
    {
        const TMarkScope updating(FUpdatingOutputRange);
        SetOutputRangeFixed(true);
        SetOutputRangeSnapToStd(false);
    }
    SetMinMaxVal(low, high, /*bForce=*/true);
}

void TCustomSource::SetOutputRangeFixed(bool value)
{
    if (value == FOutputRangeFixed) {
        return;
    }
    FOutputRangeFixed = value;
    InterfaceItems().Changed("OutputRangeFixed");
    UpdateOutputRange();
}

void TCustomSource::SetOutputRangeSnapToStd(bool value)
{
    if (value == FOutputRangeSnapToStd) {
        return;
    }
    FOutputRangeSnapToStd = value;
    InterfaceItems().Changed("OutputRangeSnapToStd");
    UpdateOutputRange();
}

void TCustomSource::UpdateOutputRange()
{
    if (FUpdatingOutputRange) {
        return;
    }
    double a = FBoundsOriginal.rLow;
    double b = FBoundsOriginal.rHigh;
    if (FOutputRangeSnapToStd) {
        if (b <= 0) {
            a = -SnapToStdValue(std::fabs(a));
            b = 0;
        } else if (a >= 0) {
            a = 0;
            b = SnapToStdValue(std::fabs(b));
        } else {
            b = SnapToStdValue(std::max(std::fabs(a), std::fabs(b)));
            a = -b;
        }
    }
    if (!(a < b) || (a == FBounds.rLow && b == FBounds.rHigh)) {
        return;
    }
    FBounds = {a, b};
    Changed(ChangeOutputRange);
    InterfaceItems().Changed("OutputRange");
}

double TCustomSource::SnapToStdValue(double value)
{
    const int exponent = value == 0 ? -6 : static_cast<int>(std::floor(std::log10(value)));
    const double scale = SinglePowerOfTen(exponent);
    double x = value / scale;
    if (x - std::trunc(x) < 1e-6) {
        x = std::nearbyint(x);
    }
    if (x > 8) {
        return Sign(x) * SinglePowerOfTen(exponent + 1);
    }
    double step = 8;
    for (const double candidate : {1.0, 2.0, 4.0}) {
        if (candidate >= std::fabs(x)) {
            step = candidate;
            break;
        }
    }
    return Sign(x) * step * scale;
}

std::uint32_t TCustomSource::CopySourceProperties(ISource *aSource, std::uint32_t dwMask)
{
    HoldChanges(false);
    try {
        if ((dwMask & ChangeOutputRange) != 0) {
            SetMinMaxVal(aSource->GetMinVal(), aSource->GetMaxVal(), false);
        }
        if ((dwMask & ChangeSampleFrequency) != 0) {
            SetSampleFrequency(aSource->GetSampleFrequency());
        }
        if ((dwMask & ChangeBinsPerHz) != 0) {
            SetBinsPerHz(aSource->GetBinsPerHz());
        }
        if ((dwMask & ChangeDataSize) != 0) {
            SetDataSize(aSource->GetDataSize());
        }
        if ((dwMask & ChangePreSamples) != 0) {
            SetPreSamples(aSource->GetPreSamples());
        }
        if ((dwMask & ChangeUnit) != 0) {
            SetUnit(aSource->GetUnit());
        }
        if ((dwMask & ChangeStartValue) != 0) {
            SetStartVal(aSource->GetStartVal());
        }
        if ((dwMask & ChangeResolution) != 0) {
            SetResolution(aSource->GetResolution());
        }
        if ((dwMask & ChangeColor) != 0) {
            SetColor(aSource->GetColor());
        }
    } catch (...) {
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
    return dwMask & ~(0xFFU | ChangeColor);
}

void TCustomSource::Changed(std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeNewData) != 0 && !(IsLoading() && FDateTime != 0)) {
        SetDateTime(GetNewDataDateTime());
    }
    TSignalInterfaced::Changed(dwChanges);
}

TComPtr<ISink> TCustomSource::GetSink(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= GetSinkCount()) {
        return nullptr;
    }
    return FSinks[static_cast<std::size_t>(nIndex)];
}

std::int32_t TCustomSource::GetSinkCount()
{
    return static_cast<std::int32_t>(FSinks.size());
}

std::int32_t TCustomSource::IndexOfSink(ISink *aSink) const noexcept
{
    for (std::size_t i = 0; i < FSinks.size(); ++i) {
        if (FSinks[i].Get() == aSink) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool TCustomSource::Compatible(ISink * /*aSink*/)
{
    return true;
}

std::int32_t TCustomSource::ConnectSink(ISink *aSink)
{
    CheckMainThread();
    if (FIsConnecting) {
        return ConnectDone;
    }
    if (aSink == nullptr) {
        return ConnectNoPartner;
    }
    const TMarkScope connecting(FIsConnecting);
    if (!FMultiConnect && IndexOfSink(aSink) >= 0) {
        return ConnectDone;
    }
    if (FMaxSinkCount != 0 && GetSinkCount() >= FMaxSinkCount) {
        return ConnectMaxReached;
    }
    if (!Compatible(aSink)) {
        return ConnectNotCompatible;
    }
    const TComPtr<IInterface> keepAlive(Self());
    const THoldBoth holds(static_cast<ISource *>(this), aSink);
    FSinks.emplace_back(aSink);
    std::int32_t result = ConnectDone;
    try {
        result = aSink->ConnectSource(this);
    } catch (...) {
        // A partner that listed this source before it raised keeps the connection.
        if (!InStepWith(aSink)) {
            RemoveLastEntry(aSink);
        }
        throw;
    }
    if (result != ConnectDone || !InStepWith(aSink)) {
        RemoveLastEntry(aSink);
        return result;
    }
    SinkConnected();
    return ConnectDone;
}

bool TCustomSource::InStepWith(ISink *aSink)
{
    return signal_detail::PartnerInStep(
        FSinks, aSink, static_cast<ISource *>(this), &ISink::GetSourceCount, &ISink::GetSource);
}

void TCustomSource::RemoveLastEntry(ISink *aSink) noexcept
{
    signal_detail::RemoveLast(FSinks, aSink);
}

std::int32_t TCustomSource::DisconnectSink(ISink *aSink)
{
    CheckMainThread();
    if (aSink == nullptr) {
        return ConnectNoPartner;
    }
    if (FIsDisconnecting) {
        return ConnectDone;
    }
    const TComPtr<IInterface> keepAlive(Self());
    const TComPtr<ISink> keepSink(aSink);
    const std::int32_t index = IndexOfSink(aSink);
    if (index < 0) {
        return ConnectDone;
    }
    std::int32_t result = ConnectDone;
    {
        const TMarkScope disconnecting(FIsDisconnecting);
        FSinks.erase(FSinks.begin() + index);
        result = aSink->DisconnectSource(this);
    }
    SinkDisconnected();
    return result;
}

std::int32_t TCustomSource::DisconnectSinks()
{
    const TComPtr<IInterface> keepAlive(Self());
    Changing();
    while (!FSinks.empty()) {
        const std::size_t before = FSinks.size();
        const TComPtr<ISink> last = FSinks.back();
        const std::int32_t result = DisconnectSink(last.Get());
        if (result != ConnectDone) {
            return result;
        }
        if (FSinks.size() >= before) {
            break;
        }
    }
    return ConnectDone;
}

void TCustomSource::UpdateSinkActions()
{
    InterfaceItems().SetEnabled("DisconnectAllSinks", !FSinks.empty());
    InterfaceItems().SetEnabled("DisconnectSinksDialog", FSinks.size() > 1);
}

void TCustomSource::SinkConnected()
{
    UpdateSinkActions();
    if (OnConnectSink) {
        OnConnectSink(this);
    }
}

void TCustomSource::SinkDisconnected()
{
    UpdateSinkActions();
    if (OnDisconnectedSink) {
        OnDisconnectedSink(this);
    }
}

void TCustomSource::DisconnectAllSinks()
{
    (void)DisconnectSinks();
}

void TCustomSource::DisconnectSinksDialog()
{
    const TComPtr<IInterface> keepAlive(Self());
    const WideString caption = GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort})
                               + u" ; " + UITexts.GetItem(0x100023);
    for (const auto &sink : PickPartners(caption, FSinks)) {
        (void)DisconnectSink(sink.Get());
    }
}

void TCustomSource::HideNotify() noexcept
{
    const TComPtr<IInterface> keepAlive(Self());
    TSignalInterfaced::HideNotify();
    try {
        (void)DisconnectSinks();
    } catch (...) {
        // A hide notice reaches every holder; a failing partner cannot stop it.
    }
}

void TCustomSource::BeforeDestruction() noexcept
{
    MarkDestroying();
    try {
        (void)DisconnectSinks();
    } catch (...) {
        // The object ends whatever a partner reports.
    }
    TSignalInterfaced::BeforeDestruction();
}

namespace {

constexpr TTypeInfo TypeInfoColorArray = DynArrayTypeInfo("TColorDynArray", TypeInfoColor);
constexpr TTypeInfo TypeInfoCardinalArray = DynArrayTypeInfo("TCardinalDynArray", TypeInfoCardinal);

} // namespace

constexpr TPublishedProperty CustomSourceProperties[] = {
    PublishedProperty<&TCustomSource::GetOutputRange, &TCustomSource::SetOutputRange>(
        "OutputRange", TypeInfoVariant),
    PublishedProperty<&TCustomSource::GetOutputRangeUnit>("OutputRangeUnit", TypeInfoWideString),
    PublishedProperty<&TCustomSource::GetOutputRangeFixed, &TCustomSource::SetOutputRangeFixed>(
        "OutputRangeFixed", TypeInfoBoolean),
    PublishedProperty<&TCustomSource::GetOutputRangeSnapToStd,
                      &TCustomSource::SetOutputRangeSnapToStd>("OutputRangeSnapToStd",
                                                               TypeInfoBoolean),
    PublishedProperty<&TCustomSource::GetUnitUI, &TCustomSource::SetUnitUI>("UnitUI",
                                                                            TypeInfoWideString),
    PublishedProperty<&TCustomSource::GetColorAndColorMode, &TCustomSource::SetColorAndColorMode>(
        "ColorAndColorMode", TypeInfoColor),
    PublishedProperty<&TCustomSource::FColorAndColorModeStdValues>("ColorAndColorModes",
                                                                   TypeInfoColorArray),
    PublishedProperty<&TCustomSource::FColorAndColorModeAliasKeyArray>(
        "ColorAndColorModeAliasKeyArray", TypeInfoColorArray),
    PublishedProperty<&TCustomSource::FColorAndColorModeAliasStringOrIDArray>(
        "ColorAndColorModeAliasStringOrIDArray", TypeInfoCardinalArray),
};
constexpr TPublishedMethod CustomSourceMethods[] = {
    PublishedMethod<&TCustomSource::DisconnectAllSinks>("DisconnectAllSinks"),
    PublishedMethod<&TCustomSource::DisconnectSinksDialog>("DisconnectSinksDialog")};
constinit const TPublishedClass TCustomSource::Published{
    &TCustomSignal::Published, CustomSourceProperties, CustomSourceMethods};

} // namespace kelvara
