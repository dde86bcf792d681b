#pragma once

#include "platform/com/TComPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

class ISink;
class ISource;
class ISourceContainer;

// A counted list of interfaces in a chosen order; entries may be nil or repeat.
using TInterfaceList = std::vector<TComPtr<IInterface>>;

// Questions over selections of signal objects (the object tree, graph windows, drop
// targets, file writers). Stateless; main thread only, as the objects they ask.

// Non-empty, and every item is a source or a source container (an instrument, a
// processing object, a group).
bool AreAllSourcesOrSourceContainers(const TInterfaceList &aList);
// Non-empty, and every item is a source or a source container with at least one output.
bool AreAllSourcesOrNonEmptyContainers(const TInterfaceList &aList);
// Non-empty, and every item is a signal with the class identifier of the first.
bool AreAllSignalsOfOneClass(const TInterfaceList &aList);
// Non-empty, and every item is a signal without a container.
bool AreAllTopLevelSignals(const TInterfaceList &aList);

// The sources share one axis: the same domain, start value and data size, and in the time
// domain the same sample frequency and pre-samples, in the frequency domain the same bins
// per Hz. Numbers compare exactly (a NaN matches nothing). One source: true; none, or an
// item that is not a source: false.
bool SourcesHaveEqualTiming(const TInterfaceList &aList);
bool SourceListHasEqualTiming(const std::vector<TComPtr<ISource>> &aList);
// The same source, or two sources with equal timing.
bool SourcesMatch(ISource *a, ISource *b);

// Which source containers stand for their outputs where a list of objects is taken as the
// sources it stands for: every one, or only a processing object whose one fixed output has no
// place of its own (IsMultiOutputContainer false), as in the object tree.
enum class TContainerOutputs : std::uint8_t { coEvery, coSingleFixed };

// Appends to aDest (by identity) the sources aObject stands for and answers how many: the
// object itself when it is a source, else the outputs of a source container that `which`
// admits, in index order; nothing for other objects.
std::size_t AppendSourcesOf(IInterface *aObject, TInterfaceList &aDest, TContainerOutputs which);
// Appends to aDest (by identity) every source of aList and, in its place, every output of
// each item that is a source container but no source itself, in index order; other items
// are skipped.
void ExpandSources(const TInterfaceList &aList, TInterfaceList &aDest);

// Any item of the list feeds the sink (IsInputOf); false for a nil list.
bool IsAnyInput(const TInterfaceList *aList, ISink *aSink, bool bOnlyDirect);
// The source feeds the sink alone: directly, or through auto-created processing objects
// that it feeds alone. Unless bAll, a sink with other than one source gives false at every
// level; with bAll any of its sources may lead to aSource. Relies on the graph having no
// cycles.
bool IsOnlyInputOf(ISource *aSource, ISink *aSink, bool bAll);
// The source's data distribution is logarithmic (2), or its unit holds a function
// (decibel, logarithm).
bool IsLogarithmicSource(ISource *aSource);

// False only for a processing object with at most one output whose count is fixed (its
// output stands for it); true for every other container. False for nil.
bool IsMultiOutputContainer(ISourceContainer *aContainer);

} // namespace kelvara
