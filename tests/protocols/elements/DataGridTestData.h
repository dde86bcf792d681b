#pragma once

// Data blocks for the data grid's tests and benchmark: numbers and CAN records over the bases
// the decoders give (linear seconds, index and section arrays), and the translator
// registrations the program makes for them.

#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsStd.h"
#include "protocols/elements/TDataGridFrame.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "support/CanColumnTranslators.h"

#include <cstring>
#include <vector>

namespace kelvara::testing {

// Registers the numeric classes and the 18 CAN columns as the program does; frees the
// registry when it goes.
struct TGridTranslators
{
    TGridTranslators()
    {
        TElementTranslatorClasses &r = ElementTranslatorClasses();
        for (const TJXVarType type : {vtFloat32, vtFloat64, vtInt32, vtInt64}) {
            r.Add(type, ElementTranslatorClassOf<TElementTranslatorNumeric>());
        }
        testing::RegisterCanColumnTranslators(r);
    }
    ~TGridTranslators() { FreeElementTranslatorClasses(); }
    TGridTranslators(const TGridTranslators &) = delete;
    TGridTranslators &operator=(const TGridTranslators &) = delete;
};

inline TComPtr<IJXData> SecondsAxis(double start, double delta, std::uint32_t flags = 0)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(start);
    axis->SetDelta(delta);
    axis->SetUnit(u"s");
    axis->SetFlags(flags);
    return axis;
}

// Data of any array over a base, with a time stamp.
inline TComPtr<IJXData> DataOver(TComPtr<IArrayNew> array,
                                 TComPtr<IJXData> base,
                                 std::int64_t ts = 0,
                                 const char16_t *unit = u"?")
{
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(std::move(array));
    data->SetBase(std::move(base));
    data->SetTimeStamp(ts);
    data->SetUnit(unit);
    return data;
}

inline TComPtr<IJXData>
RecordsOver(TComPtr<IArrayNew> array, TComPtr<IJXData> base, std::int64_t ts = 0)
{
    TComPtr<TJXCustomData> data = NewData<TJXCustomData>();
    data->SetArray(std::move(array));
    data->SetBase(std::move(base));
    data->SetTimeStamp(ts);
    return data;
}

template <class T>
TComPtr<IArrayNew> ValuesOf(const std::vector<T> &values, std::int64_t nLow = 0)
{
    return TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), nLow);
}

// Volts over seconds start + i * delta.
inline TComPtr<IJXData>
Volts(const std::vector<double> &values, double start = 0, double delta = 1e-3, std::int64_t ts = 0)
{
    return DataOver(ValuesOf(values), SecondsAxis(start, delta), ts, u"V");
}

inline TComPtr<IArrayNew> CanRecords(const std::vector<TCANMessage> &frames, std::int64_t nLow = 0)
{
    const TComPtr<IArrayNew> array =
        TJXArray::CreateEx(vtRecord,
                           TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>),
                           static_cast<std::int32_t>(frames.size()),
                           nLow);
    if (!frames.empty()) {
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        std::memcpy(accessor->GetDataPointer(), frames.data(), frames.size() * sizeof(TCANMessage));
    }
    return array;
}

// CAN frames with the ids, each over the section of samples (as the decoder delivers them:
// records over sections of a sample axis in seconds).
inline TComPtr<IJXData> CanFrames(const std::vector<std::uint32_t> &ids,
                                  const std::vector<TSection64> &sections,
                                  double delta = 1e-7,
                                  std::int64_t ts = 0)
{
    std::vector<TCANMessage> frames(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        frames[i].dwID = ids[i];
        frames[i].wDLC = 1;
    }
    TComPtr<IJXData> positions = RecordsOver(ValuesOf(sections), SecondsAxis(0, delta), ts);
    return RecordsOver(CanRecords(frames), positions, ts);
}

} // namespace kelvara::testing
