#pragma once

#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarType.h"
#include "processing/workers/TCustomWorkerDataTrigger.h"
#include "processing/workers/TDataInSectionIterator.h"

#include <cstdint>

namespace kelvara {

// The common encoding and value range of the data of the sections evaluated in one call.
// ElementType holds every value of the sections as raw·dGain + dOffset; dDataMin..dDataMax is
// what the element types seen can express, dMin..dMax the union of the blocks' ranges
// (±largest double for a block without range).
struct TCacheDataRange
{
    bool bValid = false;
    TJXVarType ElementType = vtUndefined;
    double dGain = 1;
    double dOffset = 0;
    double dDataMin = 0;
    double dDataMax = 0;
    double dMin = 0;
    double dMax = 0;
};

// An extreme of the section Section, carried while the section grows over several calls.
struct TCacheMinMax
{
    bool bValid = false;
    double dValue = 0;
    TSection64 Section{0, -1};
};

struct TCacheTopTop
{
    TCacheMinMax CacheMin;
    TCacheMinMax CacheMax;
};

// The sum and count of the section Section so far.
struct TCacheMean
{
    bool bValid = false;
    double dSum = 0;
    std::int64_t nSummedCount = 0;
    TSection64 Section{0, -1};
};

// The extreme of the iterator's selected section, continuing the cache; False (and 0) when the
// section holds no data.
using TCalcSectionMinMax = bool (*)(TDataInSectionIterator &iterator,
                                    TCacheMinMax &cache,
                                    double &value);

// The smallest and largest value of an element type; for Float32 and Float64 their largest
// finite magnitudes. 0 for types without numeric value.
double TypeMin(TJXVarType type) noexcept;
double TypeMax(TJXVarType type) noexcept;

// Walks the selected section's blocks and merges their encodings into cache: one integer
// type when the gains agree and the offsets lie a whole number of steps apart, else Float64
// with gain 1 and offset 0. A fresh section (or an invalid cache) starts afresh.
void ScanDataRange(TDataInSectionIterator &iterator, TCacheDataRange &cache);

bool CalcSectionMin(TDataInSectionIterator &iterator, TCacheMinMax &cache, double &value);
bool CalcSectionMax(TDataInSectionIterator &iterator, TCacheMinMax &cache, double &value);
// Maximum minus minimum; False (and 0) unless both exist.
bool CalcSectionTopTop(TDataInSectionIterator &iterator, TCacheTopTop &cache, double &value);
// The mean of the section's values so far, continuing the cache unless the section starts in
// the visited data; 0 without data.
double CalcSectionMean(TDataInSectionIterator &iterator, TCacheMean &cache);

// Base of the workers that measure one value per section: it scans the common encoding of
// the sections' data (FCacheDataRange), lets the subclass fill the values, and pre-aggregates
// the section under way into the subclass's cache. Every subclass works in a single pass.
class TCustomWorkerSectionMeasure : public TCustomWorkerDataTrigger
{
public:
    TCustomWorkerSectionMeasure();
    void InvalidateCache() override;

protected:
    TCacheDataRange FCacheDataRange;

    void CalculateSections(TComPtr<IJXData> &result) final;
    // The result of a block without complete section (no entries).
    virtual TComPtr<IJXData> NoSectionsResult() = 0;
    // The result for SectionCount() sections, after the scan of their span.
    virtual TComPtr<IJXData> MeasureSections() = 0;
    // Runs the section function on the selected pending range, into the cache.
    virtual void AggregatePending() = 0;
    // The values of result: a new array of type t from ResultLow() with one element per
    // section, filled through calc(stored), which gives the value to store and whether the
    // section holds data. For sections that may hold no sample only sections with data get
    // an entry, and result lists them in its own section list.
    template <class Calc>
    TComPtr<IArrayNew> FillSections(TJXDataNumeric *result, TJXVarType t, Calc calc);
};

// Minimum or maximum per section, stored in the data's own raw type (or a wider integer type
// when blocks of one stream differ by whole steps of offset; Float64 otherwise) with the
// data's gain and offset put on as a view, so the resolution of the data is kept.
class TCustomWorkerMinMax : public TCustomWorkerSectionMeasure
{
public:
    void InvalidateCache() override;

protected:
    TCacheMinMax FCacheMinMax;
    TCalcSectionMinMax FCalcSectionMinMax = nullptr;

    TComPtr<IJXData> NoSectionsResult() override;
    TComPtr<IJXData> MeasureSections() override;
    void AggregatePending() override;
};

class TWorkerMin : public TCustomWorkerMinMax
{
public:
    TWorkerMin();
};

class TWorkerMax : public TCustomWorkerMinMax
{
public:
    TWorkerMax();
};

// Peak-to-peak per section, stored as the unsigned type of the data's width (Int64 data as
// Float64, UInt64 as UInt64) with the magnitude of the data's gain; a value beyond the type
// stores its largest value.
class TWorkerTopTop : public TCustomWorkerSectionMeasure
{
public:
    void InvalidateCache() override;

protected:
    TCacheTopTop FCacheTopTop;

    TComPtr<IJXData> NoSectionsResult() override;
    TComPtr<IJXData> MeasureSections() override;
    void AggregatePending() override;
};

// Arithmetic mean per section as Float64; integer data is summed exactly.
class TWorkerMean : public TCustomWorkerSectionMeasure
{
public:
    void InvalidateCache() override;

protected:
    TCacheMean FCacheMean;

    TComPtr<IJXData> NoSectionsResult() override;
    TComPtr<IJXData> MeasureSections() override;
    void AggregatePending() override;
};

} // namespace kelvara
