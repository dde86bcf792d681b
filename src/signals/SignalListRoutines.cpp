/*
 * Answers yes-or-no questions about lists of signal objects and replaces objects by the sources
 * they stand for, finding out what each object is by querying it for interfaces. The tests over
 * whole selections share AllItems, the timing tests end in SourceListHasEqualTiming, and
 * ExpandSources runs on AppendSourcesOf, which leaves the single-output decision to
 * IsMultiOutputContainer. Nothing is kept between calls, and the expanding functions only add at
 * the end of the destination list.
 */
#include "signals/SignalListRoutines.h"

#include "common/UnitRoutines.h"
#include "foundation/IJXObject.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/TCustomSink.h"

#include <algorithm>

namespace kelvara {

namespace {

// std::all_of is true for an empty range, so emptiness is tested first. A nil item fails before
// the predicate runs, so predicates may use their pointer untested.
template <class Predicate>
bool AllItems(const TInterfaceList &aList, Predicate predicate)
{
    return !aList.empty() && std::all_of(aList.begin(), aList.end(), [&](const auto &item) {
        return item && predicate(item.Get());
    });
}

bool IsSourceContainer(IInterface *item, bool bNonEmpty)
{
    const TComPtr<ISourceContainer> container = Query<ISourceContainer>(item);
    return container && (!bNonEmpty || container->GetOutputCount() > 0);
}

} // namespace

bool AreAllSourcesOrSourceContainers(const TInterfaceList &aList)
{
    return AllItems(aList, [](IInterface *item) {
        return Query<ISource>(item) || IsSourceContainer(item, false);
    });
}

bool AreAllSourcesOrNonEmptyContainers(const TInterfaceList &aList)
{
    return AllItems(aList, [](IInterface *item) {
        // A source passes before any output count is asked, so only a container that is no source
        // can fail for having no outputs.
        return Query<ISource>(item) || IsSourceContainer(item, true);
    });
}

bool AreAllSignalsOfOneClass(const TInterfaceList &aList)
{
    // The first item sets the class to match, so a list led by an object that is no signal fails
    // whatever follows.
    const TComPtr<ISignal> first = aList.empty() ? nullptr : Query<ISignal>(aList.front());
    return first && AllItems(aList, [&](IInterface *item) {
               const TComPtr<ISignal> signal = Query<ISignal>(item);
               return signal && signal->GetClassGUID() == first->GetClassGUID();
           });
}

bool AreAllTopLevelSignals(const TInterfaceList &aList)
{
    return AllItems(aList, [](IInterface *item) {
        const TComPtr<ISignal> signal = Query<ISignal>(item);
        return signal && !signal->GetContainer();
    });
}

bool SourceListHasEqualTiming(const std::vector<TComPtr<ISource>> &aList)
{
    if (aList.empty()
        || std::any_of(aList.begin(), aList.end(), [](const auto &s) { return !s; })) {
        return false;
    }
    // Comparing with the first source is enough, since exact equality carries over: if B and C
    // both equal A, they equal each other.
    ISource *first = aList.front().Get();
    const TDomain domain = first->GetDomain();
    const double startValue = first->GetStartVal();
    const std::int64_t dataSize = first->GetDataSize();
    for (std::size_t i = 1; i < aList.size(); ++i) {
        ISource *other = aList[i].Get();
        if (other->GetDomain() != domain || !(other->GetStartVal() == startValue)
            || other->GetDataSize() != dataSize) {
            return false;
        }
        // Every domain other than time is compared by bins per hertz, so two such sources at 10
        // bins per hertz match here even if their sample frequencies differ.
        const bool axisMatches = domain != TDomain::dmTime
                                     ? other->GetBinsPerHz() == first->GetBinsPerHz()
                                     : other->GetSampleFrequency() == first->GetSampleFrequency()
                                           && other->GetPreSamples() == first->GetPreSamples();
        if (!axisMatches) {
            return false;
        }
    }
    return true;
}

bool SourcesHaveEqualTiming(const TInterfaceList &aList)
{
    std::vector<TComPtr<ISource>> sources;
    sources.reserve(aList.size());
    for (const auto &item : aList) {
        // An item that is no source becomes a nil entry rather than being dropped, which makes the
        // shared test answer false.
        sources.push_back(Query<ISource>(item));
    }
    return SourceListHasEqualTiming(sources);
}

bool SourcesMatch(ISource *a, ISource *b)
{
    // Identity is settled first, so two nil pointers match; a single nil pointer reaches the list
    // test and fails there.
    if (a == b) {
        return true;
    }
    return SourceListHasEqualTiming({TComPtr<ISource>(a), TComPtr<ISource>(b)});
}

std::size_t AppendSourcesOf(IInterface *aObject, TInterfaceList &aDest, TContainerOutputs which)
{
    if (Query<ISource>(aObject)) {
        aDest.push_back(Query<IInterface>(aObject));
        return 1;
    }
    // An output answers for its processing object: only an object that is no source stands
    // for its outputs.
    const TComPtr<ISourceContainer> container = Query<ISourceContainer>(aObject);
    if (!container
        || (which == TContainerOutputs::coSingleFixed && IsMultiOutputContainer(container.Get()))) {
        return 0;
    }
    // Nil outputs are skipped, so the growth of the list is the answer, not count: three outputs
    // with the second nil give 2.
    const std::size_t before = aDest.size();
    const std::int32_t count = container->GetOutputCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (const TComPtr<ISource> output = container->GetOutput(i)) {
            aDest.push_back(Query<IInterface>(output));
        }
    }
    return aDest.size() - before;
}

void ExpandSources(const TInterfaceList &aList, TInterfaceList &aDest)
{
    for (const auto &item : aList) {
        (void)AppendSourcesOf(item.Get(), aDest, TContainerOutputs::coEvery);
    }
}

bool IsAnyInput(const TInterfaceList *aList, ISink *aSink, bool bOnlyDirect)
{
    if (aList == nullptr || aSink == nullptr) {
        return false;
    }
    return std::any_of(aList->begin(), aList->end(), [&](const auto &item) {
        const TComPtr<ISource> source = Query<ISource>(item);
        return source && IsInputOf(source.Get(), aSink, bOnlyDirect);
    });
}

bool IsOnlyInputOf(ISource *aSource, ISink *aSink, bool bAll)
{
    if (aSink == nullptr) {
        return false;
    }
    const std::int32_t count = aSink->GetSourceCount();
    if (!bAll && count != 1) {
        return false;
    }
    // One fitting branch is enough. For a chain of aSource, an auto-created block and aSink, the
    // first pass finds the block and the recursion finds aSource; a block that is not auto-created
    // ends its branch.
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<ISource> source = aSink->GetSource(i);
        if (source.Get() == aSource) {
            return true;
        }
        const TComPtr<ISink> feeding = Query<ISink>(source);
        const TComPtr<IJXObject> object = Query<IJXObject>(feeding);
        if (feeding && object && object->GetAutoCreated()
            && IsOnlyInputOf(aSource, feeding.Get(), bAll)) {
            return true;
        }
    }
    return false;
}

bool IsLogarithmicSource(ISource *aSource)
{
    // The unit is asked only when the distribution is not 2. aSource must not be nil.
    return aSource->GetDataDistribution() == 2 || UnitHasFunction(aSource->GetUnit());
}

bool IsMultiOutputContainer(ISourceContainer *aContainer)
{
    if (aContainer == nullptr) {
        return false;
    }
    const TComPtr<IMIMO> mimo = Query<IMIMO>(aContainer);
    // A container that does not answer IMIMO counts as multi-output. With IMIMO, one fixed output
    // gives false, while two outputs, or one with a variable count, give true.
    return !(mimo && mimo->GetOutputCount() <= 1 && !mimo->GetIsOutputCountVariable());
}

} // namespace kelvara
