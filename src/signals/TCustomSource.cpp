/*
 * Implements the producing end of the signal graph: an object that describes a block of samples,
 * keeps the list of sinks fed by it, and stores both description and samples in chunks. Setters
 * compare, store, then report through Changed, so CopySourceProperties can bundle many of them
 * under one hold. Range requests go to FBoundsOriginal, and UpdateOutputRange derives the
 * effective FBounds from them. Connecting and disconnecting edit FSinks and then call the sink,
 * with flags that stop the sink's call back from recursing. Loading needs the description before
 * the samples, because type, size and range decide how samples are converted.
 */
#include "signals/TCustomSource.h"

#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "common/TimeRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/IMIMO.h"
#include "signals/IObjectPicker.h"
#include "signals/ISink.h"
#include "signals/SampleCompaction.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomSignal_p.h"
#include "signals/TMarkScope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvara {

using signal_detail::THoldBoth;

namespace {

// These identifiers are part of the stored format. If one is changed, data saved earlier no longer
// yields that field and the loader falls back to its default.
constexpr TFourChars ChunkUnitLocked = TFourChars::FromText("ULCK");
constexpr TFourChars ChunkRangeFixed = TFourChars::FromText("FIXR");
constexpr TFourChars ChunkRangeSnaps = TFourChars::FromText("SNPR");
constexpr TFourChars ChunkDistribution = TFourChars::FromText("DADI");
constexpr TFourChars ChunkFrequency = TFourChars::FromText("SAFR");
constexpr TFourChars ChunkColorMode = TFourChars::FromText("COLM");
constexpr TFourChars ChunkCipheredData = TFourChars::FromText("CDAT");
constexpr TFourChars ChunkProtectionKinds = TFourChars::FromText("DAPK");
constexpr TFourChars ChunkTypeMIMO = TFourChars::FromText("MIMO");

// The sample format record before the samples: version 0, the Variant element type of the
// stored samples, two bytes of padding and the data distribution, little-endian.
constexpr std::uint32_t FormatSize = 12;

// Writes the low byte first, so the result does not depend on the machine: 0x1234 with two bytes
// becomes 0x34, 0x12. At most four bytes, since a shift by 32 would be undefined.
void PutLE(std::uint8_t *target, std::uint32_t value, int bytes) noexcept
{
    for (int i = 0; i < bytes; ++i) {
        target[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetLE(const std::uint8_t *source, int bytes) noexcept
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The cast comes before the shift because a plain byte would be promoted to a signed int,
        // and a top byte of 0x80 or more would not fit after a shift by 24.
        value |= static_cast<std::uint32_t>(source[i]) << (8 * i);
    }
    return value;
}

// The flag code of either generation's code (the sample routines convert and silence flag
// codes only); 0 for unknown codes.
std::uint32_t FlagDataType(std::uint32_t dataType)
{
    return StrToDataType(DataTypeToStr(dataType));
}

// Silences `count` samples from `first` on, in pieces that FillSilence takes.
void FillSilenceFrom(void *data, std::uint32_t dataType, std::int64_t first, std::int64_t count)
{
    dataType = FlagDataType(dataType);
    const std::int32_t size = DataTypeSize(dataType);
    if (data == nullptr || size <= 0) {
        return;
    }
    // `first` counts samples, so it is scaled by the sample size to reach the byte offset.
    auto *bytes = static_cast<std::uint8_t *>(data) + first * size;
    while (count > 0) {
        // FillSilence takes a 32-bit count. 5,000,000,000 samples are done as 4,294,967,295 and
        // then 705,032,705; a zero or negative count does not enter the loop.
        const auto piece = static_cast<std::uint32_t>(
            std::min<std::int64_t>(count, std::numeric_limits<std::uint32_t>::max()));
        FillSilence(bytes, dataType, piece);
        bytes += static_cast<std::int64_t>(piece) * size;
        count -= piece;
    }
}

// Doubles differ unless equal; a NaN always differs.
bool DoubleDiffers(double a, double b) noexcept
{
    return !(a == b);
}

// The power is computed in single precision and then widened, so it carries float rounding:
// exponent -2 gives about 0.00999999978, not 0.01. SnapToStdValue allows for this when it divides
// by it.
double SinglePowerOfTen(int exponent) noexcept
{
    return static_cast<double>(std::pow(10.0F, static_cast<float>(exponent)));
}

// Zero and NaN both give 0, as neither comparison holds.
double Sign(double value) noexcept
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

} // namespace

TCustomSource::TCustomSource(IInterface *controller)
    : TSignalInterfaced(controller)
{}

TCustomSource::~TCustomSource() = default;

// The items are registered before the colour mode and unit are set at the end, because those
// setters report changes to items by name.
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
    // A new source has no sinks, so both actions start disabled; UpdateSinkActions switches them
    // as the list grows and shrinks.
    items.SetEnabled({"DisconnectAllSinks", "DisconnectSinksDialog"}, false);
    items.SetGroupable("DisconnectSinksDialog", false);
    SetNameID(0x10001E);
    SetColorMode(TColorMode::cmAuto);
    SetUnit(GlobalUnitText(SourceTextDefaultUnit));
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

// A colour of -1 stands for no colour of its own and takes the mode back to cmAuto, unless the
// colour follows a source. SetColor and SetColorMode call each other; this ends because each
// stores its value before the call. From cmUser, SetColor(-1) stores -1, SetColorMode stores
// cmAuto, and the inner SetColor(-1) finds nothing to change.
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
    // Only cmAuto resets the colour, and ChangeColor is then reported by SetColor. A switch to
    // another mode leaves FColor alone and reports the interface item only.
    if (value == TColorMode::cmAuto) {
        SetColor(-1);
    }
    InterfaceItems().Changed("ColorAndColorMode");
}

// Folds mode and colour into one value for the user interface: -1 for cmAuto, -2 for cmAsSource,
// otherwise the colour itself. SetColorAndColorMode undoes the same coding, so the two must change
// together.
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
        // SetColor does not leave cmAuto when it is given a real colour, so the user mode has to
        // be set explicitly.
        SetColorMode(TColorMode::cmUser);
        SetColor(value);
    }
}

// Reports only a real difference. As NaN differs even from itself, setting NaN twice reports two
// changes; the other setters built on DoubleDiffers act alike.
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

// The type is frozen while sinks are connected: the call is then ignored without an error. Even a
// change that succeeds is not reported through Changed.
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

// A locked unit ignores the call unless it is forced, which is how a unit picked by the user
// outlasts units copied from another source. A unit that DifferentUnit regards as the same causes
// no report.
void TCustomSource::SetUnitEx(const WideString &aUnit, bool bForce)
{
    if ((FUnitLocked && !bForce) || !DifferentUnit(aUnit, FUnit)) {
        return;
    }
    FUnit = aUnit;
    Changed(ChangeUnit);
    InterfaceItems().Changed("UnitUI");
    // The range item carries the unit as an attribute, so it has to refresh although its values
    // stay the same.
    InterfaceItems().AttributeChanged("OutputRange", "Unit");
}

// The function prefix is added for display only; FUnit stays as it was. A unit that already has a
// function does not get a second one.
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
    // Choosing a unit locks it, and choosing the no-unit text unlocks it. The force below is
    // needed because the lock may already be set when the user picks another unit.
    FUnitLocked = !SameUnit(unit, NoUnitText);
    SetUnitEx(unit, /*bForce=*/true);
}

// The other end comes from the effective range, so a snapped end becomes part of the new request.
// With a request of 0 to 3 snapped to 0 to 4, SetMinVal(-1) requests -1 to 4, which snaps to -4 to
// 4. SetMaxVal works the same way.
void TCustomSource::SetMinVal(double value)
{
    SetMinMaxVal(value, FBounds.rHigh, false);
}

void TCustomSource::SetMaxVal(double value)
{
    SetMinMaxVal(FBounds.rLow, value, false);
}

// A fixed range refuses unforced calls, such as those from CopySourceProperties. Accepted values
// are kept unsnapped in FBoundsOriginal, from which UpdateOutputRange can start again at any time.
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

// A range set by the user becomes fixed and is used exactly, without snapping.
void TCustomSource::SetOutputRange(const Variant &value)
{
    const Variant range = VarAsRange(value);
    const double low = VarRangeLow(range);
    const double high = VarRangeHigh(range);
    {
        // While the mark is set, UpdateOutputRange does nothing, so the two flag setters cannot
        // publish an interim range made from the old request. The mark must be gone before
        // SetMinMaxVal runs, or the new range would not take effect either.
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
    // Recomputes from the stored request, so snapping can be undone: a request of 0 to 3 shows 0
    // to 4 with snapping on and 0 to 3 again once it is off.
    UpdateOutputRange();
}

// Turns the requested range into the effective one and reports it if it changed. Snapping makes a
// range start or end at zero, or lie evenly around it: -3 to -1 becomes -4 to 0, 1 to 3 becomes 0
// to 4, and -3 to 5 becomes -8 to 8.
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
    // Written as a negated comparison so that NaN is refused along with empty and reversed ranges.
    // FBounds then keeps its last valid values, while FBoundsOriginal still holds the refused
    // request.
    if (!(a < b) || (a == FBounds.rLow && b == FBounds.rHigh)) {
        return;
    }
    FBounds = {a, b};
    Changed(ChangeOutputRange);
    InterfaceItems().Changed("OutputRange");
}

// Rounds a magnitude up to 1, 2, 4 or 8 times a power of ten, or to the next power: 30 gives 40
// and 90 gives 100. Expects no negative value, since the logarithm is taken directly;
// UpdateOutputRange passes absolute values.
double TCustomSource::SnapToStdValue(double value)
{
    // A bound loaded as no finite number has no decade; the range check refuses it.
    if (!std::isfinite(value)) {
        return value;
    }
    const int exponent = value == 0 ? -6 : static_cast<int>(std::floor(std::log10(value)));
    const double scale = SinglePowerOfTen(exponent);
    double x = value / scale;
    // Removes the float error of the scale when it lies just above a whole number. 0.02 divided by
    // the scale gives about 2.00000004, which would otherwise go up to 4 and snap to 0.04. An
    // error just below needs no care, as the step search rounds up.
    if (x - std::trunc(x) < 1e-6) {
        x = std::nearbyint(x);
    }
    if (x > 8) {
        return Sign(x) * SinglePowerOfTen(exponent + 1);
    }
    // Covers what is left when 1, 2 and 4 are too small: values above 4 and up to 8.
    double step = 8;
    for (const double candidate : {1.0, 2.0, 4.0}) {
        if (candidate >= std::fabs(x)) {
            step = candidate;
            break;
        }
    }
    return Sign(x) * step * scale;
}

// Copies the properties chosen by the mask through the normal setters, so a fixed range and a
// locked unit stay as they are. Returns the mask without its low eight bits and the colour bit,
// which leaves the caller the changes still to be handled.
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
        // The hold has to be released on this path too, or later changes of this source would stay
        // held back.
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
    return dwMask & ~(0xFFU | ChangeColor);
}

void TCustomSource::Changed(std::uint32_t dwChanges)
{
    // New data gets its time before the base passes the change on, so listeners already see it.
    // During a load, a time that LoadData has set is kept; a time of 0 is replaced.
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

// Compares interface pointers as stored and returns the first match, which matters when the same
// sink is connected more than once.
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

// Adds the sink to the list, then asks it to connect this source, and takes the entry back if the
// sink refuses. Returns ConnectDone or the reason for a refusal; an exception from the partner is
// passed on.
std::int32_t TCustomSource::ConnectSink(ISink *aSink)
{
    CheckMainThread();
    // The sink may call back while it is being connected. The outer call has already made the
    // entry, so the inner one reports success and adds nothing.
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
    // A maximum of 0 means no limit. The check comes after the one for an existing connection, so
    // connecting a listed sink again succeeds even on a full source, unless multiple connections
    // are allowed.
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
    // ConnectDone alone does not prove that the sink listed this source, so the lists are compared
    // as well. The sink's own result is returned either way, and may be ConnectDone although the
    // entry was taken back.
    if (result != ConnectDone || !InStepWith(aSink)) {
        RemoveLastEntry(aSink);
        return result;
    }
    SinkConnected();
    return ConnectDone;
}

// Counts through the sink's GetSourceCount and GetSource how it lists this source and sets that
// against the entries in FSinks, so repeated connections are checked by number and not just by
// presence.
bool TCustomSource::InStepWith(ISink *aSink)
{
    return signal_detail::PartnerInStep(
        FSinks, aSink, static_cast<ISource *>(this), &ISink::GetSourceCount, &ISink::GetSource);
}

// Takes the last match because earlier entries for the same sink belong to connections made
// before. Must not throw, as ConnectSink calls it while handling an exception.
void TCustomSource::RemoveLastEntry(ISink *aSink) noexcept
{
    signal_detail::RemoveLast(FSinks, aSink);
}

// Removes the first entry for the sink and tells the sink to do the same on its side. A sink that
// is not listed counts as success.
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
    // Erasing the entry may drop the last reference to the sink, which is still called afterwards.
    const TComPtr<ISink> keepSink(aSink);
    const std::int32_t index = IndexOfSink(aSink);
    if (index < 0) {
        return ConnectDone;
    }
    std::int32_t result = ConnectDone;
    {
        const TMarkScope disconnecting(FIsDisconnecting);
        // The entry goes before the sink is told, so the sink already finds itself unlisted. It is
        // not put back if the sink returns an error; that result only reaches the caller.
        FSinks.erase(FSinks.begin() + index);
        result = aSink->DisconnectSource(this);
    }
    // Runs after the mark is cleared, so a handler of OnDisconnectedSink can disconnect further
    // sinks.
    SinkDisconnected();
    return result;
}

// Works from the end of the list and stops at the first result other than ConnectDone, leaving the
// remaining sinks connected. A sink listed twice is no problem: with A, B, A the last entry names
// A, the first A is erased, and the list still shrinks.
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
        // DisconnectSink returns ConnectDone without removing anything when a disconnect is
        // already running. Without this test the loop would then never end.
        if (FSinks.size() >= before) {
            break;
        }
    }
    return ConnectDone;
}

void TCustomSource::UpdateSinkActions()
{
    InterfaceItems().SetEnabled("DisconnectAllSinks", !FSinks.empty());
    // Picking makes sense only with a choice, so the dialog needs at least two sinks.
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
    // Results are ignored so that one refusal does not keep the other picked sinks connected. A
    // sink that has left the list in the meantime is simply not found.
    for (const auto &sink : PickPartners(caption, FSinks)) {
        (void)DisconnectSink(sink.Get());
    }
}

void TCustomSource::HideNotify() noexcept
{
    // The sinks may hold the last references to this source, and disconnecting them must not end
    // it halfway through.
    const TComPtr<IInterface> keepAlive(Self());
    TSignalInterfaced::HideNotify();
    try {
        (void)DisconnectSinks();
    } catch (...) {
        // A hide notice reaches every holder; a failing partner cannot stop it.
    }
}

// Loads the description, then the samples. If no samples can be loaded, the buffer is silenced and
// the result carries LoadSaveResultNoData, but the description just read stays in force.
std::uint32_t TCustomSource::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result = TSignalInterfaced::LoadData(aIFF, aChunk, dwOptions);
    if ((dwOptions & LoadSaveWithoutDescription) != 0) {
        return result | LoadSaveResultNoData;
    }
    LoadDescription(aIFF, aChunk, dwOptions);
    if (LoadSamples(aIFF, aChunk, dwOptions)) {
        SetDateTime(SanitizeDateTime(TIFFHelper(aIFF, aChunk).ReadDouble(SourceChunkTime, 0)));
    } else {
        // A time of 0 lets Changed stamp the silenced buffer with a new time, even during a load.
        SetDateTime(0);
        FillSilenceFrom(GetDataPointer(), FDataTypeSI, 0, std::max<std::int64_t>(GetDataSize(), 0));
        SetDataProtectionKind(0);
        result |= LoadSaveResultNoData;
    }
    Changed(ChangeNewData | ChangeStreamEnds);
    return result;
}

void TCustomSource::LoadDescription(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    TIFFHelper fields(aIFF, aChunk);
    // The lock of the previous state would make SetUnit ignore the loaded unit. The stored lock is
    // applied only once the unit is in place.
    FUnitLocked = false;
    const WideString volt = UnitToStoredText(GlobalUnitText(SourceTextDefaultUnit));
    SetUnit(UnitFromStoredTextDef(fields.ReadWS(SourceChunkUnit, volt),
                                  GlobalUnitText(SourceTextDefaultUnit)));
    FUnitLocked = fields.ReadDWORD(ChunkUnitLocked, 0) != 0;
    double bounds[2] = {};
    // Only a complete pair of bounds is used; otherwise the present range stays. The force is
    // needed because the range may be fixed from before.
    if (fields.ReadRecord(SourceChunkBounds, bounds, sizeof bounds, sizeof bounds)
        == sizeof bounds) {
        SetMinMaxVal(bounds[0], bounds[1], /*bForce=*/true);
    }
    // An output saved inside its processing object may find its range flags beside it.
    TIFFHelper rangeFlags(aIFF, aChunk);
    if (aChunk != nullptr && aChunk->pParent != nullptr && aChunk->pParent->sTypeID == ChunkTypeMIMO
        && !fields.Contains(ChunkRangeFixed) && !fields.Contains(ChunkRangeSnaps)) {
        rangeFlags.SetIFFChunk(aIFF, aChunk->pParent);
    }
    // The presence of these chunks counts, not their value. The setters run after the bounds, and
    // a changed snap flag recomputes the effective range from them.
    SetOutputRangeFixed(rangeFlags.Contains(ChunkRangeFixed));
    SetOutputRangeSnapToStd(rangeFlags.Contains(ChunkRangeSnaps));
    if ((dwOptions & LoadSaveWithoutData) == 0) {
        // Has no effect while sinks are connected. LoadSamples then converts the stored samples to
        // the type the source already has.
        SetDataType(fields.ReadWord(SourceChunkDataType, GetDataType()));
    }
    const std::uint32_t domain =
        fields.ReadDWORD(SourceChunkDomain, static_cast<std::uint32_t>(FDomain));
    // A value that does not fit in a byte is ignored and the present domain stays.
    if (domain <= std::numeric_limits<std::uint8_t>::max()) {
        FDomain = static_cast<TDomain>(domain);
    }
    // One stored field serves both domains: a sample frequency in the time domain, bins per hertz
    // in the frequency domain. The rate that does not apply is set to 0. SaveDescription makes the
    // same choice.
    if (FDomain == TDomain::dmTime) {
        SetSampleFrequency(fields.ReadDouble(ChunkFrequency, GetSampleFrequency()));
        SetBinsPerHz(0);
    } else if (FDomain == TDomain::dmFrequency) {
        SetBinsPerHz(fields.ReadDouble(ChunkFrequency, GetBinsPerHz()));
        SetSampleFrequency(0);
    }
    FDataDistribution = fields.ReadDWORD(ChunkDistribution, 0);
    // Set even when unchanged, so that the buffer is sized again for the loaded data type.
    // A negative size holds no samples.
    SetDataSize(std::max<std::int64_t>(fields.ReadInt64(SourceChunkDataSize, GetDataSize()), 0));
    SetPreSamples(fields.ReadInt64(SourceChunkPreSamples, 0));
    SetStartVal(fields.ReadDouble(SourceChunkStartValue, 0));
    SetResolution(fields.ReadLongInt(SourceChunkResolution, GetResolution()));
    const std::uint32_t colorMode = fields.ReadDWORD(ChunkColorMode, 0);
    // Stored values above 1 all become cmUser, so an unknown mode such as 7 still gives a valid
    // enum value.
    SetColorMode(colorMode > 1 ? TColorMode::cmUser : static_cast<TColorMode>(colorMode));
    if (GetColorMode() != TColorMode::cmAuto) {
        SetColor(fields.ReadLongInt(SourceChunkColor, -1));
    }
}

bool TCustomSource::LoadSamples(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    void *buffer = GetDataPointer();
    std::uint8_t format[FormatSize];
    // The order of the tests matters: `format` is uninitialised until ReadRecord has filled all 12
    // bytes, and only then may the version be looked at. A version other than 0 is treated as no
    // samples.
    if (buffer == nullptr || (dwOptions & LoadSaveWithoutData) != 0
        || TIFFHelper(aIFF, aChunk).ReadRecord(SourceChunkFormat, format, FormatSize, FormatSize)
               != FormatSize
        || GetLE(format, 4) != 0) {
        return false;
    }
    const std::uint32_t storedType =
        FlagDataType(VarTypeToDataType(static_cast<std::uint16_t>(GetLE(format + 4, 2))));
    const std::int64_t dataSize = std::max<std::int64_t>(GetDataSize(), 0);
    const auto capacity = static_cast<std::uint32_t>(
        std::min<std::int64_t>(dataSize, std::numeric_limits<std::uint32_t>::max()));
    // Passed in as the room in the buffer; after the call it is used as the number of samples
    // delivered.
    std::uint32_t count = capacity;
    std::uint32_t kinds = 0;
    std::uint32_t failedKinds = 0;
    if (!LoadSourceSamples(aIFF,
                           aChunk,
                           buffer,
                           count,
                           FlagDataType(FDataTypeSI),
                           storedType,
                           GetMinVal(),
                           GetMaxVal(),
                           kinds,
                           failedKinds)) {
        return false;
    }
    // Limits the count to the room in the buffer, then silences the rest so that no old samples
    // remain: with a data size of 1000 and 600 samples read, 400 are silenced from position 600
    // on.
    const std::int64_t read = std::min(count, capacity);
    FillSilenceFrom(buffer, FDataTypeSI, read, dataSize - read);
    SetDataProtectionKind(kinds);
    return true;
}

std::uint32_t TCustomSource::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result = TSignalInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    if (const TComPtr<ISourceContainer> container = Query<ISourceContainer>(GetContainer().Get())) {
        // Only a source that belongs to a source container records its position among the outputs.
        fields.WriteDWORD(SignalChunkOutputIndex,
                          static_cast<std::uint32_t>(container->IndexOfOutput(Self())),
                          /*replaceIfPresent=*/true);
    }
    bool written = false;
    if ((dwOptions & LoadSaveWithoutDescription) == 0) {
        SaveDescription(aIFF, aChunk);
        written = SaveSamples(aIFF, aChunk, dwOptions);
    }
    if (written) {
        fields.WriteDoubleDef(SourceChunkTime, GetDateTime(), 0);
        return result;
    }
    // The chunk may still hold samples from an earlier save. Left in place, they would be loaded
    // together with the new description. The format record also has to go when SaveSamples wrote
    // it and then failed.
    for (const TFourChars id : {SourceChunkFormat,
                                SourceChunkData,
                                ChunkCipheredData,
                                ChunkProtectionKinds,
                                SourceChunkTime}) {
        fields.Remove(id);
    }
    return result | LoadSaveResultNoData;
}

void TCustomSource::SaveDescription(TIFFStream *aIFF, PChunkItem aChunk)
{
    TIFFHelper fields(aIFF, aChunk);
    // The default must be formed exactly as in LoadDescription, since that is the unit assumed
    // there when the field is absent.
    const WideString volt = UnitToStoredText(GlobalUnitText(SourceTextDefaultUnit));
    fields.WriteWSDef(SourceChunkUnit, UnitToStoredText(FUnit), volt);
    fields.WriteDWORDDef(ChunkUnitLocked, FUnitLocked ? 0xFFFFFFFFU : 0U, 0);
    const double bounds[2] = {GetMinVal(), GetMaxVal()};
    fields.Write(SourceChunkBounds, bounds, sizeof bounds, /*replaceIfPresent=*/true);
    fields.WriteDWORDDef(ChunkRangeFixed, FOutputRangeFixed ? 1 : 0, 0);
    fields.WriteDWORDDef(ChunkRangeSnaps, FOutputRangeSnapToStd ? 1 : 0, 0);
    fields.WriteWord(SourceChunkDataType, GetDataType(), /*replaceIfPresent=*/true);
    fields.WriteDWORD(
        SourceChunkDomain, static_cast<std::uint32_t>(FDomain), /*replaceIfPresent=*/true);
    fields.WriteDWORDDef(ChunkDistribution, FDataDistribution, 0);
    fields.WriteInt64(SourceChunkDataSize, GetDataSize(), /*replaceIfPresent=*/true);
    fields.WriteInt64Def(SourceChunkPreSamples, GetPreSamples(), 0);
    fields.WriteDoubleDef(SourceChunkStartValue, GetStartVal(), 0);
    if (FDomain == TDomain::dmTime) {
        fields.WriteDouble(ChunkFrequency, GetSampleFrequency(), /*replaceIfPresent=*/true);
    } else if (FDomain == TDomain::dmFrequency) {
        fields.WriteDouble(ChunkFrequency, GetBinsPerHz(), /*replaceIfPresent=*/true);
    }
    fields.WriteLongIntDef(SourceChunkColor, FColor, -1);
    fields.WriteDWORDDef(ChunkColorMode, static_cast<std::uint32_t>(FColorMode), 0);
    fields.WriteDWORD(SourceChunkResolution,
                      static_cast<std::uint32_t>(GetResolution()),
                      /*replaceIfPresent=*/true);
}

// Writes the format record and then the samples. Returns false when there is nothing to store or
// storing fails, and SaveData then removes the sample fields.
bool TCustomSource::SaveSamples(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const void *data = GetDataPointer();
    const std::int64_t dataSize = GetDataSize();
    // One data chunk holds at most 2^32 - 1 samples; larger buffers are not cut short.
    if ((dwOptions & LoadSaveWithoutData) != 0 || DataTypeSize(FDataTypeSI) <= 0 || dataSize <= 0
        || dataSize > std::numeric_limits<std::uint32_t>::max() || data == nullptr) {
        return false;
    }
    const auto count = static_cast<std::uint32_t>(dataSize);
    const double low = GetMinVal();
    const double high = GetMaxVal();
    const std::uint32_t bufferType = FlagDataType(FDataTypeSI);
    // The stored type may differ from the buffer's type, chosen from the samples themselves, the
    // range and the resolution. It is therefore recorded in the format record, where LoadSamples
    // finds it.
    const std::uint32_t storedType =
        CompactSampleType(data, bufferType, count, low, high, GetResolution());
    // Zeroing the record supplies version 0 and the padding, so only the type and the distribution
    // have to be filled in.
    std::uint8_t format[FormatSize] = {};
    PutLE(format + 4, DataTypeToVarType(storedType), 2);
    PutLE(format + 8, FDataDistribution, 4);
    TIFFHelper(aIFF, aChunk)
        .Write(SourceChunkFormat, format, FormatSize, /*replaceIfPresent=*/true);
    std::uint32_t failedKinds = 0;
    return SaveSourceSamples(aIFF,
                             aChunk,
                             data,
                             count,
                             bufferType,
                             storedType,
                             low,
                             high,
                             GetDataProtectionKind(),
                             failedKinds);
}

// Disconnects the sinks before the base does its part, so that no partner goes on listing a source
// that is ending. An exception must not leave this noexcept method, as it would end the program.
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

// These names match those given to RegisterInterfaceItem in CreateSubObjects; rename an entry in
// both places.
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
// Links to the table of TCustomSignal, so the inherited members are found as well. constinit
// demands initialisation at compile time, which makes the table usable during start-up whatever
// the order of other static objects.
constinit const TPublishedClass TCustomSource::Published{
    &TCustomSignal::Published, CustomSourceProperties, CustomSourceMethods};

} // namespace kelvara
