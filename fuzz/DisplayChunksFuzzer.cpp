// libFuzzer target for the chunk readers of the display: the input is a chunk stream, and
// every ("RIFF", "AXIS") group in it is loaded as an axis scale loads it ("VISR", "BNDS",
// "FIXR", "AXTY", with the scale's rules for refusing ranges, and the base scales' "POSI"
// and "TFMT" for either domain), then labelled and laid out
// as a paint would, in the text format the group's first data byte picks. Any crash or
// sanitizer report is a finding, and so is
//  - a loaded visible range or value range that is not finite or not increasing;
//  - labels that are not ascending or leave 0..1, or a layout naming a label that is none;
//  - fields written back into a new group that do not read back as loaded;
//  - line numbers ("DWAR") that are not a quarter of the field's size or read back changed.
// Every ("RIFF", "AXCO") group is loaded as a scale container loads it: its fields, a base
// scale for each of its ("RIFF", "AXIS") groups (whose fields are loaded as above) and the
// current tab; a tab that names no scale, tabs or clicks naming no scale, and fields written
// back that read differently are findings.
// Every ("RIFF", "SINK") group is also read as a graph line reads its own fields ("LVIS",
// "COLR", "VISR"); fields written back into a new group that read differently are a
// finding.
// The same groups are loaded into a value collection ("DOMN", "DWAR", "DBMZ", "MDR " after
// the sink's own); a domain other than the two, a reference resistance that is not a
// positive number, a measurement set that disagrees with the rows, or fields written back
// into a new collection that load differently are findings.
// The same groups are loaded as a meter's chunk, and two sources are connected afterwards:
// stored rows, types and codes must not make more than a new row per column, a display
// outside its column's entries, an entry without a display or more entries than
// measurements.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=DisplayChunksFuzzer, not part of the test
// run. Later display readers join here.
#include "FuzzChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "display/graph/core/TValueCollection.h"
#include "display/meters/TSinkMeter.h"
#include "display/lines/CoupledScaleRules.h"
#include "display/lines/LineChunks.h"
#include "display/lines/MinMaxRange.h"
#include "display/lines/ScaleChunks.h"
#include "display/lines/ScaleContainerRules.h"
#include "display/lines/ScaleLabels.h"
#include "display/lines/ScaleLayout.h"
#include "signals/SignalTestSupport.h"
#include "display/lines/ScaleValues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// The state a scale keeps of its group, loaded by the scale's rules.
struct TLoadedScale
{
    TScaleValueRange Range;
    TTextFormat Format = TTextFormat::tfFixed;
    std::uint8_t BeforeDot = 3;
    bool RangeFixed = false;

    void SetMinMax(const TBounds &bounds)
    {
        if (const auto b = MinMaxChange(Range.Bounds, bounds.rLow, bounds.rHigh, false, 0, 1)) {
            Range.Bounds = *b;
        }
    }
    void SetMinMaxVal(double low, double high)
    {
        if (!(low < high) || !std::isfinite(low) || !std::isfinite(high)) {
            return;
        }
        Range.MinVal = low;
        Range.MaxVal = high;
        Range.LnMinVal = DefaultLnMinVal(low);
        const TRangeFormat f = FormatForRange(low, high, 5, Format, BeforeDot);
        Format = f.Format;
        BeforeDot = f.BeforeDot;
    }
    void SetAxisType(TAxisType type)
    {
        if (type == Range.AxisType) {
            return;
        }
        const bool zoomed = Range.Bounds.rLow > 0 || Range.Bounds.rHigh < 1;
        const double lo = ValueAtRelative(Range, Range.Bounds.rLow);
        const double hi = ValueAtRelative(Range, Range.Bounds.rHigh);
        Range.AxisType = type;
        if (zoomed) {
            if (const auto b = RelativeRangeOf(Range, lo, hi)) {
                SetMinMax(*b);
            }
        }
    }
};

void CheckRange(const TLoadedScale &scale)
{
    const TBounds &b = scale.Range.Bounds;
    if (!std::isfinite(b.rLow) || !std::isfinite(b.rHigh) || !(b.rLow < b.rHigh)) {
        Finding("visible range not finite or not increasing");
    }
    if (!std::isfinite(scale.Range.MinVal) || !std::isfinite(scale.Range.MaxVal)
        || !(scale.Range.MinVal < scale.Range.MaxVal)) {
        Finding("value range not finite or not increasing");
    }
}

void LabelAndLayOut(const TLoadedScale &scale, std::uint8_t pick)
{
    TDoubleArray grid;
    for (int i = 1; i < 10; ++i) {
        grid.push_back(i / 10.0);
    }
    const TBounds &b = scale.Range.Bounds;
    const auto clamped = [&](double x) {
        const double v = (x - b.rLow) / (b.rHigh - b.rLow);
        return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
    };
    const double s = (pick % 7 + 1) / 40.0;
    const TDoubleArray labels =
        LabelPositions(grid, s, clamped(0), clamped(1), scale.Range.AxisType, [&](double g) {
            return ValueAtVisible(scale.Range, g);
        });
    if (!std::is_sorted(labels.begin(), labels.end())
        || std::any_of(
            labels.begin(), labels.end(), [](double x) { return !(x >= 0 && x <= 1); })) {
        Finding("labels not ascending inside 0..1");
    }
    TLabelTextSettings settings;
    settings.Format = static_cast<TTextFormat>(pick % 7);
    settings.BeforeDot = scale.BeforeDot;
    settings.HasAngleSource = (pick & 0x80) != 0;
    settings.DateTime = (pick & 0x40) != 0 ? 45000 : 0;
    settings.Uncertainty =
        ValueUncertainty(ValueAtVisible(scale.Range, 0), ValueAtVisible(scale.Range, 1), 300);
    settings.AxisType = scale.Range.AxisType;
    std::vector<TPoint> sizes;
    std::int32_t widest = 0;
    for (const double x : labels) {
        const WideString text = FormatLabelText(settings, x, ValueAtVisible(scale.Range, x));
        sizes.push_back(
            {static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 200)) * 7, 14});
        widest = std::max(widest, sizes.back().X);
    }
    const TScaleLayoutInput input{.Orientation = (pick & 0x20) != 0
                                                     ? TObjectOrientation::ooHorizontal
                                                     : TObjectOrientation::ooVertical,
                                  .BR = {0, 0, 60, 300},
                                  .GR = {0, 5, 60, 295},
                                  .Labels = labels,
                                  .TextSizes = sizes,
                                  .MaxLabelWidth = widest,
                                  .ShowBars = (pick & 0x10) != 0,
                                  .ShowUnit = true,
                                  .UnitSize = {10, 14},
                                  .GridPos = grid};
    for (const auto &text : ComputeScaleLayout(input).Texts) {
        if (text.Index >= labels.size()) {
            Finding("layout names a label that is none");
        }
    }
}

void WriteBackAndCompare(const TLoadedScale &scale)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem group = iff->AddStdChunkIn(iff->Root(), kIFFRiffID, ScaleGroupTypeID);
    WriteVisibleRange(iff, group, scale.Range.Bounds);
    WriteScaleFields(iff,
                     group,
                     {scale.Range.MinVal, scale.Range.MaxVal},
                     scale.RangeFixed,
                     scale.Range.AxisType);
    const TBounds visible = ReadVisibleRange(iff, group);
    const TScaleFields fields = ReadScaleFields(iff, group);
    iff->Free();
    if (!(visible == scale.Range.Bounds) || fields.RangeFixed != scale.RangeFixed
        || fields.AxisType != scale.Range.AxisType
        || fields.ValueRange.has_value() != scale.RangeFixed
        || (fields.ValueRange
            && !(*fields.ValueRange == TBounds{scale.Range.MinVal, scale.Range.MaxVal}))) {
        Finding("fields written back read differently");
    }
}

// The fields of a base scale of either domain: a known text format, and the same fields
// after writing them back.
void LoadSourceScaleFields(TIFFStream *iff, PChunkItem group)
{
    for (const TDomain domain : {TDomain::dmTime, TDomain::dmFrequency}) {
        const TSourceScaleFields fields = ReadSourceScaleFields(iff, group, domain);
        if (fields.TextFormat > TTextFormat::tfDegrees) {
            Finding("text format outside the formats");
        }
        TMemoryStream stream;
        TIFFStream *copy = CreateObject<TIFFStream>(&stream, false, false);
        PChunkItem written = copy->AddStdChunkIn(copy->Root(), kIFFRiffID, ScaleGroupTypeID);
        WriteSourceScaleFields(copy, written, domain, fields);
        const TSourceScaleFields back = ReadSourceScaleFields(copy, written, domain);
        copy->Free();
        if (back.PositionSource != fields.PositionSource || back.TextFormat != fields.TextFormat) {
            Finding("base scale fields written back read differently");
        }
    }
}

void CheckLineNumbers(TIFFStream *iff, PChunkItem group)
{
    const std::vector<std::int32_t> numbers = ReadLineNumbers(iff, group);
    const std::uint32_t size = TIFFHelper(iff, group).GetSize(LineNumbersID);
    if (!numbers.empty() && numbers.size() * 4 != size) {
        Finding("line numbers do not fill their field");
    }
    TMemoryStream stream;
    TIFFStream *copy = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem written = copy->AddStdChunkIn(copy->Root(), kIFFRiffID, ScaleGroupTypeID);
    WriteLineNumbers(copy, written, numbers);
    const bool same = ReadLineNumbers(copy, written) == numbers;
    copy->Free();
    if (!same) {
        Finding("line numbers written back read differently");
    }
}

void LoadGroup(TIFFStream *iff, PChunkItem group)
{
    LoadSourceScaleFields(iff, group);
    TLoadedScale scale;
    scale.SetMinMax(ReadVisibleRange(iff, group));
    const TScaleFields fields = ReadScaleFields(iff, group);
    if (fields.ValueRange) {
        scale.SetMinMaxVal(fields.ValueRange->rLow, fields.ValueRange->rHigh);
    }
    scale.RangeFixed = fields.RangeFixed;
    if (fields.AxisType) {
        scale.SetAxisType(*fields.AxisType);
        scale.SetMinMax(ReadVisibleRange(iff, group));
    }
    CheckRange(scale);
    std::uint8_t pick = 0;
    if (group->pDeeper != nullptr) {
        iff->ReadChunkData(group->pDeeper, &pick, 1, 0);
    }
    LabelAndLayOut(scale, pick);
    WriteBackAndCompare(scale);
    CheckLineNumbers(iff, group);
}

// The container's fields, its scales in tabbed or side-by-side mode with the tab the file
// chooses, their tabs and what clicks on them hit.
void LoadContainerGroup(TIFFStream *iff, PChunkItem group)
{
    const TScaleContainerFields fields = ReadScaleContainerFields(iff, group);
    const std::vector<PChunkItem> groups = ScaleGroupsOf(group);
    const auto count = static_cast<std::int32_t>(groups.size());
    // Tabbed mode shows the chosen scale when there is one, else the last one added.
    std::int32_t shown = count - 1;
    if (fields.Tabbed && fields.CurrentTab >= 0 && fields.CurrentTab < count) {
        shown = fields.CurrentTab;
    }
    std::vector<TScaleBox> boxes;
    for (std::int32_t i = 0; i < count; ++i) {
        boxes.push_back({{1 + 40 * i, 15, 41 + 40 * i, 198}, !fields.Tabbed || i == shown});
    }
    const std::int32_t width = fields.Tabbed ? 43 : 40 * count + 3;
    for (const TTabPosSet tabs : {TTabPosSet{TTabPos::tpEnd},
                                  TTabPosSet{TTabPos::tpBegin},
                                  TTabPosSet{TTabPos::tpBegin, TTabPos::tpEnd}}) {
        const TScaleContainerShape shape{
            TObjectOrientation::ooVertical, fields.Tabbed, tabs, boxes, width, 200};
        for (const TTabRect &tab : ScaleContainerTabs(shape)) {
            if (tab.Index < 0 || tab.Index >= count) {
                Finding("tab names no scale");
            }
        }
        for (const TPoint click : {TPoint{5, 5}, TPoint{width - 1, 190}, TPoint{width / 2, 10}}) {
            const auto hit = ScaleContainerTabAt(shape, click.X, click.Y);
            if (hit && (*hit < 0 || *hit >= count)) {
                Finding("click hits no scale");
            }
        }
    }
    TMemoryStream stream;
    TIFFStream *out = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem written = out->AddStdChunkIn(out->Root(), kIFFRiffID, ScaleContainerGroupTypeID);
    WriteScaleContainerHead(out, written, fields);
    WriteScaleContainerTail(out, written, fields);
    const TScaleContainerFields back = ReadScaleContainerFields(out, written);
    out->Free();
    if (back.Side != fields.Side || back.Tabbed != fields.Tabbed
        || back.CurrentTab != fields.CurrentTab) {
        Finding("container fields written back read differently");
    }
}

void LoadLineGroup(TIFFStream *iff, PChunkItem group)
{
    const TLineFields loaded = ReadLineFields(iff, group);
    const std::int32_t color = loaded.Color.value_or(LinePoolColor);
    TMemoryStream stream;
    TIFFStream *out = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem written = out->AddStdChunkIn(out->Root(), kIFFRiffID, TFourChars::FromText("SINK"));
    WriteLineFields(out, written, loaded.Visible, color);
    const TLineFields back = ReadLineFields(out, written);
    out->Free();
    if (back.Visible != loaded.Visible || back.Color != color
        || !(back.VisibleRange == TBounds{0, 1})) {
        Finding("line fields written back read differently");
    }
}

// What a loaded collection keeps of its fields.
struct TCollectionFields
{
    TDomain Domain;
    TStdMeasurements Set;
    double DBm;
    TMeasurementDataRange Range;
    bool operator==(const TCollectionFields &) const = default;
};

TCollectionFields LoadCollection(TIFFStream *iff, PChunkItem group)
{
    TValueCollection *collection = CreateObject<TValueCollection>();
    const TComPtr<ISink> keep(static_cast<ISink *>(collection));
    (void)collection->LoadFromIFFStream(iff, group, 0);
    const TCollectionFields fields{collection->Domain(),
                                   collection->GetStdMeasurements(),
                                   collection->DBmRefResistance(),
                                   collection->MeasurementDataRange()};
    if (collection->GetMeasurementCount()
        != static_cast<std::int32_t>(std::popcount(StdMeasurementsToMask(fields.Set)))) {
        Finding("measurement set and rows disagree");
    }
    if (!std::isfinite(fields.DBm) || !(fields.DBm > 0)) {
        Finding("reference resistance not a positive number");
    }
    if (fields.Domain != TDomain::dmTime && fields.Domain != TDomain::dmFrequency) {
        Finding("domain outside the two");
    }
    return fields;
}

void LoadCollectionGroup(TIFFStream *iff, PChunkItem group)
{
    const TCollectionFields loaded = LoadCollection(iff, group);
    TValueCollection *collection = CreateObject<TValueCollection>();
    const TComPtr<ISink> keep(static_cast<ISink *>(collection));
    collection->SetDomain(loaded.Domain);
    collection->SetStdMeasurements(loaded.Set);
    collection->SetDBmRefResistance(loaded.DBm);
    collection->SetMeasurementDataRange(loaded.Range);
    TMemoryStream stream;
    struct TOut
    {
        TIFFStream *IFF;
        ~TOut() { IFF->Free(); }
    } out{CreateObject<TIFFStream>(&stream, false, false)};
    PChunkItem written = out.IFF->Root();
    bool parent = true;
    (void)collection->SaveToIFFStream(out.IFF, written, parent, 0);
    const TCollectionFields back = LoadCollection(out.IFF, written);
    if (!(back == loaded)) {
        Finding("collection fields written back read differently");
    }
}

// A time source of 8 samples for the meter to measure.
TComPtr<ISource> MeterSource(std::int32_t index)
{
    signal_test::TBufferSource *source = nullptr;
    TComPtr<ISource> kept = signal_test::Make<signal_test::TBufferSource, ISource>(source);
    source->SetDataTypeSI(dtFloat64);
    source->SetSampleFrequency(1000);
    source->SetDataSize(8);
    for (int i = 0; i < 8; ++i) {
        source->Samples<double>()[i] = i * (index + 1);
    }
    return kept;
}

void LoadMeterGroup(TIFFStream *iff, PChunkItem group)
{
    TSinkMeter *meter = CreateObject<TSinkMeter>();
    const TComPtr<ISink> keep(static_cast<ISink *>(meter));
    (void)meter->LoadFromIFFStream(iff, group, 0);
    const std::array<TComPtr<ISource>, 2> sources{MeterSource(0), MeterSource(1)};
    for (const TComPtr<ISource> &source : sources) {
        (void)meter->ConnectSource(source.Get());
    }
    if (meter->RowCount() > TSinkMeter::MaxStoredRows + 2) {
        Finding("more rows than stored columns can ask for");
    }
    for (const auto &column : meter->Columns()) {
        if (column->Row < 0 || column->Row >= meter->RowCount()) {
            Finding("a column outside the rows");
        }
        if (column->DisplayMeasurements.size() > StdMeasurementCount) {
            Finding("more entries than measurements");
        }
        std::size_t listed = 0;
        for (const TDisplayMeasurement &entry : column->DisplayMeasurements) {
            if (entry.DisplayLst.empty()) {
                Finding("an entry without a display");
            }
            for (const TCustomMeterDisplayModel *display : entry.DisplayLst) {
                const bool owned = std::any_of(
                    column->Displays.begin(), column->Displays.end(), [display](const auto &d) {
                        return d.get() == display;
                    });
                if (!owned) {
                    Finding("a display outside its column");
                }
                if (display->DisplayType() > 1) {
                    Finding("a display type other than segment or gauge");
                }
            }
            listed += entry.DisplayLst.size();
        }
        if (listed != column->Displays.size()) {
            Finding("a column holds displays no entry lists");
        }
    }
    TMemoryStream stream;
    struct TOut
    {
        TIFFStream *IFF;
        ~TOut() { IFF->Free(); }
    } out{CreateObject<TIFFStream>(&stream, false, false)};
    PChunkItem written = out.IFF->Root();
    bool parent = true;
    (void)meter->SaveToIFFStream(out.IFF, written, parent, 0);
    (void)meter->DisconnectSources();
}

void LoadAll(TIFFStream *iff, PChunkItem chunk)
{
    for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sID == kIFFRiffID && child->sTypeID == ScaleGroupTypeID) {
            LoadGroup(iff, child);
        }
        if (child->sID == kIFFRiffID && child->sTypeID == ScaleContainerGroupTypeID) {
            LoadContainerGroup(iff, child);
        }
        if (child->sID == kIFFRiffID && child->sTypeID == TFourChars::FromText("SINK")) {
            LoadLineGroup(iff, child);
            LoadCollectionGroup(iff, child);
            LoadMeterGroup(iff, child);
        }
        LoadAll(iff, child);
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::fuzz::LoadChunkStream(data, size, kelvara::LoadAll);
    return 0;
}
