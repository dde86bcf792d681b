#include "files/ElementTimes.h"

#include "common/TextTable.h"
#include "data/arrays/JXVarType.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXNestedData.h"
#include "files/MATFields.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr std::uint32_t TextOwnTimesNotKept = 0x180170;
constexpr std::uint32_t TextDataGrid = 0x1002AF;
constexpr std::uint32_t TextSaveData = 0x1001C9;

// Index, section and message records: elements without a number of their own. Sections
// become their axis's 0/1 signal, the others no samples at all.
bool ElementsAreRecords(IArrayNew *array)
{
    const TJXVarType type = array->GetElementType();
    return (type >= vtIndex32 && type <= vtSectionFloat64) || type == vtRecord;
}

// A base of one section marks either a stretch of samples, which the data's elements fill
// from the section's first sample on, or the place of the data's one element, as one decoded
// frame of a block does; the latter where the one element stands elsewhere than at the
// section's first sample.
bool OneElementOnSection(IArrayNew *array, IJXData *base, TIndexRange &section)
{
    return IsSectionOfBase(base, section) && array->GetLow() == array->GetHigh()
           && array->GetLow() != section.First;
}

TComPtr<IJXData> HeldData(ISource *source)
{
    const TComPtr<ISource2> holder = Query<ISource2>(source);
    return holder ? holder->GetData() : nullptr;
}

// Appends `part` to `whole`, moved onto whole's axis; false when the two axes differ in step
// or their samples do not meet.
bool AppendOnAxis(TTimedElements &whole, const TTimedElements &part)
{
    if (whole.SampleNumbers.empty() && whole.Values.empty()) {
        whole = part;
        return true;
    }
    const double step = whole.Axis.Step;
    if (std::fabs(part.Axis.Step - step) > std::fabs(step) * 1e-12) {
        return false;
    }
    const double shift = (part.Axis.StartValue - whole.Axis.StartValue) / step;
    const double samples = std::nearbyint(shift);
    if (!std::isfinite(shift) || std::fabs(shift - samples) > 1e-6) {
        return false;
    }
    const auto offset = static_cast<std::int64_t>(samples);
    for (const std::int64_t n : part.SampleNumbers) {
        whole.SampleNumbers.push_back(n + offset);
    }
    whole.Values.insert(whole.Values.end(), part.Values.begin(), part.Values.end());
    return true;
}

// Hands every element of nested data, the outer scaling applied, to `visit`; false when
// the data cannot be taken apart or `visit` answers false.
template <class TVisit>
bool VisitNestedElements(IJXData *data, TVisit visit)
{
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    if (!TryGetUnscaledData(data, plain, scaled)) {
        return false;
    }
    const TComPtr<IArrayNew> children = plain->GetArray();
    const std::int64_t count = children->GetHigh() - children->GetLow() + 1;
    for (std::int64_t pos = 0; pos < count; ++pos) {
        const TComPtr<IJXData> child = NestedElementAt(children.Get(), pos);
        if (child && !visit(ApplyScaling(child.Get(), scaled.Get()).Get())) {
            return false;
        }
    }
    return true;
}

} // namespace

bool HasOwnElementTimes(IJXData *data)
{
    if (data == nullptr) {
        return false;
    }
    const TComPtr<IArrayNew> array = data->GetArray();
    if (!array) {
        return false;
    }
    if (array->GetElementType() == vtIJXData) {
        bool own = false;
        (void)VisitNestedElements(data, [&own](IJXData *child) {
            own = HasOwnElementTimes(child);
            return !own;
        });
        return own;
    }
    if (ElementsAreRecords(array.Get())) {
        return false;
    }
    const TComPtr<IJXData> base = data->GetBase();
    if (!base) {
        return false;
    }
    TIndexRange section;
    if (OneElementOnSection(array.Get(), base.Get(), section)) {
        return true;
    }
    // A stretch of samples keeps the samples of the axis it marks.
    return !Supports<IJXDataLinear>(SkipSectionBase(base.Get()).Get());
}

bool SourceHasOwnElementTimes(ISource *source)
{
    return source != nullptr && HasOwnElementTimes(HeldData(source).Get());
}

bool ReadTimedElements(IJXData *data, TTimedElements &elements)
{
    elements = {};
    if (data == nullptr) {
        return false;
    }
    const TComPtr<IArrayNew> array = data->GetArray();
    if (!array) {
        return false;
    }
    if (array->GetElementType() == vtIJXData) {
        const bool read = VisitNestedElements(data, [&elements](IJXData *child) {
            TTimedElements part;
            return !DataHasElements(child)
                   || (ReadTimedElements(child, part) && AppendOnAxis(elements, part));
        });
        return read && !elements.Values.empty();
    }
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data);
    const TComPtr<IJXData> base = data->GetBase();
    if (!numeric || !base || ElementsAreRecords(array.Get())) {
        return false;
    }
    // The first linear axis down the base chain.
    TComPtr<IJXData> axisData;
    TComPtr<IJXDataLinear> axis;
    for (TComPtr<IJXData> level = base; level && !axis; level = level->GetBase()) {
        if (Supports<IJXDataLinear>(level.Get(), axis)) {
            axisData = level;
        }
    }
    if (!axis) {
        return false;
    }
    elements.Axis.StartValue = axis->GetStart();
    elements.Axis.Step = axis->GetDelta();
    TIndexRange section;
    if (OneElementOnSection(array.Get(), base.Get(), section)) {
        elements.SampleNumbers.push_back(TranslateIndexRecursive(
            base->GetBase().Get(), section.First, /*bFirst=*/true, axisData.Get(), {}));
        elements.Values.push_back(numeric->GetValue(array->GetLow()));
        return true;
    }
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        // Element i of the data stands where element i of its base does.
        elements.SampleNumbers.push_back(
            TranslateIndexToBase(data, i, /*bFirst=*/true, axisData.Get(), /*bSpread=*/false));
        elements.Values.push_back(numeric->GetValue(i));
    }
    return true;
}

bool ReadTimedColumns(const std::vector<TComPtr<ISource>> &sources,
                      TTimedElements &times,
                      std::vector<std::vector<double>> &columns)
{
    columns.clear();
    times = {};
    for (const TComPtr<ISource> &source : sources) {
        const TComPtr<IJXData> data = HeldData(source.Get());
        TTimedElements elements;
        if (!HasOwnElementTimes(data.Get()) || !ReadTimedElements(data.Get(), elements)
            || elements.Values.empty()) {
            return false;
        }
        if (columns.empty()) {
            times.Axis = elements.Axis;
            times.SampleNumbers = elements.SampleNumbers;
        } else if (elements.Axis.StartValue != times.Axis.StartValue
                   || elements.Axis.Step != times.Axis.Step
                   || elements.SampleNumbers != times.SampleNumbers) {
            return false;
        }
        columns.push_back(std::move(elements.Values));
    }
    return !columns.empty();
}

bool AnySourceHasOwnElementTimes(const std::vector<TComPtr<ISource>> &sources)
{
    for (const TComPtr<ISource> &source : sources) {
        if (SourceHasOwnElementTimes(source.Get())) {
            return true;
        }
    }
    return false;
}

void RefuseOwnElementTimes(const std::vector<TComPtr<ISource>> &sources,
                           const WideString &formatDescription)
{
    for (const TComPtr<ISource> &source : sources) {
        if (SourceHasOwnElementTimes(source.Get())) {
            throw EOwnTimesNotKept(
                WideFormat(UITexts.GetItem(TextOwnTimesNotKept),
                           {Variant(formatDescription),
                            Variant(MATObjectName(source.Get(), MATSourceNameOptions)),
                            Variant(UITexts.GetItem(TextDataGrid)),
                            Variant(UITexts.GetItem(TextSaveData) + u"...")}));
        }
    }
}

} // namespace kelvara
