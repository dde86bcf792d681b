#pragma once

#include "common/tasks/TJxCustomTask.h"
#include "signals/IJXDataWorker.h"

namespace kelvara {

// A worker with one input and no result.
class IJXDataWorkerSI : public virtual IJXDataWorkerI
{
public:
    static constexpr TGUID IID = TGUID::FromText("{8CEC5876-C638-4CF1-8ED6-F0E88953075E}");

    virtual void Process(IJXData *input) = 0;

protected:
    ~IJXDataWorkerSI() = default;
};

// Runs one data worker on the task pool. While the task runs, its worker, input and output
// belong to the pool thread running it: the owner sets them before Start and reads them in
// the ready events (OnReadyDirect in that thread, OnReady on the main thread). A worker that
// does not offer the kind the task runs raises EIntfCastError in the run, which is then not
// ready.
class TJxDataWorkerTask : public TJxTask
{
public:
    explicit TJxDataWorkerTask(TComPtr<IJXDataWorker> worker)
        : FWorker(std::move(worker))
    {}

    const char *ClassName() const noexcept override { return "TJxDataWorkerTask"; }

    TComPtr<IJXDataWorker> FWorker;
};

// A source worker's Process; its result in FOutput.
class TJxDataWorkerTaskSO : public TJxDataWorkerTask
{
public:
    using TJxDataWorkerTask::TJxDataWorkerTask;
    const char *ClassName() const noexcept override { return "TJxDataWorkerTaskSO"; }

    TComPtr<IJXData> FOutput;

protected:
    void Execute() override;
};

// A sink worker's Process with FInput.
class TJxDataWorkerTaskSI : public TJxDataWorkerTask
{
public:
    using TJxDataWorkerTask::TJxDataWorkerTask;
    const char *ClassName() const noexcept override { return "TJxDataWorkerTaskSI"; }

    TComPtr<IJXData> FInput;

protected:
    void Execute() override;
};

// A one-in, one-out worker's Process with FInput; its result in FOutput.
class TJxDataWorkerTaskSISO : public TJxDataWorkerTaskSI
{
public:
    using TJxDataWorkerTaskSI::TJxDataWorkerTaskSI;
    const char *ClassName() const noexcept override { return "TJxDataWorkerTaskSISO"; }

    TComPtr<IJXData> FOutput;

protected:
    void Execute() override;
};

} // namespace kelvara
