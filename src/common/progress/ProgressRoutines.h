#pragma once

#include "common/progress/IProgress.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>

namespace kelvara {

// The calling thread's progress stack, counted: the first call makes the stack, later ones
// only count; EndProgressStack lowers the count and drops the thread's stack at 0 (a stack
// still holding entries lives on until they end). Extra EndProgressStack calls do nothing.
void BeginProgressStack();
void EndProgressStack();
// The calling thread's stack; nullptr outside BeginProgressStack .. EndProgressStack.
TComPtr<IProgressStack> GetProgressStack();

// A new progress; with a parent it joins it with the parent's StepSize as ParentStepSize.
TComPtr<IProgress> CreateChildProgress(IProgress *parent);
// Opens a progress below the top of the thread's stack (a root when the stack is empty),
// pushes it and answers true. Without a stack `progress` becomes nullptr and the answer is
// false: the caller reports nothing. The progress leaves the stack when it ends.
bool BeginChildProgress(TComPtr<IProgress> &progress);

// The routines below do nothing for a nullptr progress.
void ProgressStepIt(IProgress *progress);
void SetProgressCaption(IProgress *progress, const WideString &caption);
void SetProgressMax(IProgress *progress, double value);

// The position of `progress` with the finished share of each running child: Position plus,
// for each child with ParentStepSize != 0 and Max - Min > 0, ParentStepSize times the
// child's own total fraction, capped at 1 (not below 0). 0 for nullptr.
double GetTotalProgressPosition(IProgress *progress);

// The position of a bar of 0..barMax showing `root`: Ceil(barMax * total / (Max - Min)),
// kept within 0..barMax. nullopt when the bar keeps its position: no root, Max equal to
// Min, or a total that is not a finite number.
std::optional<std::int32_t> ProgressBarPosition(IProgress *root, std::int32_t barMax);

} // namespace kelvara
