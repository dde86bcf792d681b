/*
 * Counts the users of a per-thread stack of open progresses and turns a tree of nested progresses
 * into one bar position. BeginChildProgress hangs each new progress below the stack's top, so
 * nested operations form the tree without passing parents around. GetTotalProgressPosition then
 * walks down that tree, and ProgressBarPosition scales its sum to the bar.
 */
#include "common/progress/ProgressRoutines.h"

#include "common/progress/TProgress.h"
#include "common/progress/TProgressStack.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

thread_local TComPtr<IProgressStack> ThreadProgressStack;
// Above 0 between calls exactly while ThreadProgressStack is set.
thread_local std::int32_t ThreadProgressStackCount = 0;

} // namespace

void BeginProgressStack()
{
    if (ThreadProgressStack) {
        ++ThreadProgressStackCount;
        return;
    }
    ThreadProgressStack = new TProgressStack();
    ThreadProgressStackCount = 1;
}

void EndProgressStack()
{
    if (ThreadProgressStackCount <= 0) {
        return;
    }
    if (--ThreadProgressStackCount == 0) {
        ThreadProgressStack = nullptr;
    }
}

TComPtr<IProgressStack> GetProgressStack()
{
    return ThreadProgressStack;
}

TComPtr<IProgress> CreateChildProgress(IProgress *parent)
{
    TComPtr<IProgress> progress(CreateObject<TProgress>());
    if (parent) {
        progress->SetParent(parent);
        // OnAddChildProgress has already fired with the weight still 0, so a total computed in its
        // handler gets nothing from this child.
        progress->SetParentStepSize(parent->GetStepSize());
    }
    return progress;
}

bool BeginChildProgress(TComPtr<IProgress> &progress)
{
    const TComPtr<IProgressStack> stack = ThreadProgressStack;
    if (!stack) {
        progress = nullptr;
        return false;
    }
    // The old value of `progress` is released only after the new one exists: if it was the top, it
    // becomes the parent and lives on.
    progress = CreateChildProgress(stack->Peek().Get());
    stack->Push(progress.Get());
    return true;
}

void ProgressStepIt(IProgress *progress)
{
    if (progress) {
        progress->StepIt();
    }
}

void SetProgressCaption(IProgress *progress, const WideString &caption)
{
    if (progress) {
        progress->SetCaption(caption);
    }
}

void SetProgressMax(IProgress *progress, double value)
{
    if (progress) {
        progress->SetMax(value);
    }
}

double GetTotalProgressPosition(IProgress *progress)
{
    if (!progress) {
        return 0;
    }
    double total = progress->GetPosition();
    const std::int32_t count = progress->GetChildProgressCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<IProgress> child = progress->GetChildProgressItems(i);
        const double stepSize = child->GetParentStepSize();
        const double range = child->GetMax() - child->GetMin();
        if (stepSize != 0 && range > 0) {
            // A parent at 2 with a child of weight 1 standing at 1 in 0..4 gives 2 + 1 * 0.25 =
            // 2.25.
            const double fraction =
                (GetTotalProgressPosition(child.Get()) - child->GetMin()) / range;
            // Capped above only; a NaN stays NaN, so the bar keeps its place.
            total += stepSize * (fraction > 1 ? 1.0 : fraction);
        }
    }
    return total;
}

std::optional<std::int32_t> ProgressBarPosition(IProgress *root, std::int32_t barMax)
{
    if (!root) {
        return std::nullopt;
    }
    const double range = root->GetMax() - root->GetMin();
    if (range == 0) {
        return std::nullopt;
    }
    const double position = barMax * GetTotalProgressPosition(root) / range;
    if (!std::isfinite(position)) {
        return std::nullopt;
    }
    const double limit = static_cast<double>(std::max(barMax, 0));
    // Rounding up shows the first bit of work at once: a total of 1 in 0..3 on a bar of 100 is
    // 33.3, shown as 34.
    return TruncTo<std::int32_t>(std::ceil(std::clamp(position, 0.0, limit)));
}

} // namespace kelvara
