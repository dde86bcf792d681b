/*
 * Keeps a thread's open progresses as bare pointers and relies on OnDestroy to drop them in time.
 * Push starts listening at a progress's first entry; Pop and ProgressDestroying stop through
 * Forget once its last entry is gone.
 */
#include "common/progress/TProgressStack.h"

#include <algorithm>
#include <utility>

namespace kelvara {

bool TProgressStack::Contains(const IProgress *progress) const
{
    return std::find(FList.begin(), FList.end(), progress) != FList.end();
}

void TProgressStack::Push(IProgress *progress)
{
    if (!progress) {
        return;
    }
    if (!Contains(progress)) {
        progress->RegisterOnDestroy(DestroyHandler());
        FSelf = this;
    }
    FList.push_back(progress);
}

TComPtr<IProgress> TProgressStack::Pop()
{
    TComPtr<IProgress> top = Peek();
    if (!top) {
        return top;
    }
    FList.pop_back();
    // With A, B, A stacked, the first Pop leaves an A behind, so the stack must go on listening to
    // it.
    if (!Contains(top.Get())) {
        Forget(top.Get());
    }
    return top;
}

TComPtr<IProgress> TProgressStack::Peek()
{
    return FList.empty() ? TComPtr<IProgress>() : TComPtr<IProgress>(FList.back());
}

void TProgressStack::Forget(IProgress *progress)
{
    progress->UnregisterOnDestroy(DestroyHandler());
    if (FList.empty()) {
        // The last statement: dropping the self-reference may end the stack.
        const TComPtr<IProgressStack> self = std::move(FSelf);
    }
}

void TProgressStack::ProgressDestroying(IInterface *sender)
{
    // A progress fires OnDestroy with its IProgress as sender.
    const auto isSender = [sender](IProgress *entry) {
        return static_cast<IInterface *>(entry) == sender;
    };
    const auto first = std::find_if(FList.begin(), FList.end(), isSender);
    if (first == FList.end()) {
        return;
    }
    // Copied first, because the erase below invalidates `first`.
    IProgress *progress = *first;
    // Entries go wherever they stand, so progresses may end in any order.
    FList.erase(std::remove_if(FList.begin(), FList.end(), isSender), FList.end());
    Forget(progress);
}

} // namespace kelvara
