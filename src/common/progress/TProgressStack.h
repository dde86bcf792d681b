#pragma once

#include "common/progress/IProgress.h"
#include "platform/com/TInterfacedObject.h"

#include <vector>

namespace kelvara {

// The progress stack of one thread (see IProgressStack). While it holds any entry it keeps
// itself alive and listens for the end of each progress it holds, whose entries then leave
// by themselves; so a child progress leaves the stack when its creator releases it, even
// after the thread's own reference to the stack has gone. One thread.
class TProgressStack final : public TInterfacedObject<IProgressStack>
{
public:
    void Push(IProgress *progress) override;
    TComPtr<IProgress> Pop() override;
    TComPtr<IProgress> Peek() override;

private:
    bool Contains(const IProgress *progress) const;
    // Stops listening to `progress` and lets the stack go when nothing else holds it; the
    // stack may be gone on return.
    void Forget(IProgress *progress);
    void ProgressDestroying(IInterface *sender);
    TINotifyEvent DestroyHandler()
    {
        return TINotifyEvent(this, &TProgressStack::ProgressDestroying);
    }

    // Top at the end; not counted.
    std::vector<IProgress *> FList;
    // Set while the stack holds any entry.
    TComPtr<IProgressStack> FSelf;
};

} // namespace kelvara
