/*
 * Each task's Execute asks its worker for the interface of the task's kind and calls that
 * interface's Process with the task's own fields.
 */
#include "generator/extensions/JxDataWorkerTasks.h"

#include "platform/rtl/Exception.h"

namespace kelvara {

namespace {

template <class I>
TComPtr<I> WorkerAs(IJXDataWorker *worker)
{
    TComPtr<I> result;
    // The exception leaves Execute before Process is called.
    if (!Supports(worker, result)) {
        throw EIntfCastError();
    }
    return result;
}

} // namespace

void TJxDataWorkerTaskSO::Execute()
{
    WorkerAs<IJXDataWorkerSO>(FWorker.Get())->Process(FOutput);
}

void TJxDataWorkerTaskSI::Execute()
{
    WorkerAs<IJXDataWorkerSI>(FWorker.Get())->Process(FInput.Get());
}

void TJxDataWorkerTaskSISO::Execute()
{
    WorkerAs<IJXDataWorkerSISO>(FWorker.Get())->Process(FOutput, FInput.Get());
}

} // namespace kelvara
