#pragma once

#include "platform/rtl/Exception.h"

#include <exception>

namespace kelvara {

class TJxCustomTask;

// An exception meant for the thread that runs a task. Cancelling is cooperative: the
// exception is recorded for the task's thread and raised there at the task's next
// cancellation point (TJxCustomTask::CheckCancelled), never injected into a running thread.
class EThread : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const noexcept override { return "EThread"; }

    // Raises a copy of this exception at once when `task` runs on the calling thread;
    // otherwise records it for the task's thread, which raises it at the task's next
    // cancellation point. Nothing happens for a task that is not running. Any thread.
    void RaiseInThread(TJxCustomTask &task) const;

protected:
    [[noreturn]] virtual void Raise() const { throw *this; }
    virtual std::exception_ptr Capture() const { return std::make_exception_ptr(*this); }
};

// Ends a running task's Execute; its message is the task's class name followed by
// " was cancelled.".
class EThreadCancel : public EThread
{
public:
    using EThread::EThread;
    const char *ClassName() const noexcept override { return "EThreadCancel"; }

protected:
    [[noreturn]] void Raise() const override { throw *this; }
    std::exception_ptr Capture() const override { return std::make_exception_ptr(*this); }
};

} // namespace kelvara
