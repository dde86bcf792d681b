#pragma once

#include "data/objects/TJXDataInterfaced.h"
#include "foundation/TDelegate.h"
#include "signals/IJXDataWorker.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace kelvara {

// A setting of a worker changed; sName is the name under which the owner publishes it.
using TOnPropertyChanged = TDelegate<void(TObject *sender, std::string_view sName)>;
// An attribute of a published setting changed.
using TOnPropertyAttributeChanged =
    TDelegate<void(TObject *sender, std::string_view itemName, std::string_view attributeName)>;

// Base of every data worker: a small counted object that turns data inputs into data
// results. A worker holds no reference to its owner; the owner (a processing block, a
// loader, another worker) holds the worker and hears of changes of its settings through
// FOnPropertyChanged and FOnPropertyAttributeChanged.
//
// A worker is used by one thread at a time: the current inputs and result slots are fields
// of the object. Debug builds report a run of the work that overlaps another one.
class TJXDataWorker : public TJXDataInterfaced<TOwnInterfacedObject, IJXDataWorker>
{
public:
    // Set by the owner; empty ones are not called.
    TOnPropertyChanged FOnPropertyChanged;
    TOnPropertyAttributeChanged FOnPropertyAttributeChanged;

    // Pass a change on as this worker's own, so a worker hangs its inner workers' events on
    // them.
    virtual void DoPropertyChanged(TObject *sender, std::string_view sName);
    virtual void DoPropertyAttributeChanged(TObject *sender,
                                            std::string_view itemName,
                                            std::string_view attributeName);

protected:
    virtual void BeforeWork() {}
    // The work: reads the inputs and writes every wanted result. Unusable input raises one
    // of the data-model exceptions (EJXData).
    virtual void DoWork() = 0;
    virtual void AfterWork() {}

    // Call after a setting or a setting's attribute changed: the events fire with this
    // worker as sender.
    void PropertyChanged(std::string_view sName);
    // Stores value in field when they differ and then reports sName as changed; answers
    // whether it did.
    template <class T>
    bool ChangeProperty(T &field, const T &value, std::string_view sName)
    {
        if (value == field) {
            return false;
        }
        field = value;
        PropertyChanged(sName);
        return true;
    }
    void PropertyAttributeChanged(std::string_view itemName, std::string_view attributeName);

    // BeforeWork, DoWork and AfterWork, in this order.
    void RunHooks();

private:
    std::atomic<std::int32_t> FRunningHooks{0};
};

// The creator of a worker class, standing for the class where a block names the worker to
// make: &NewWorker<TMyWorker, TJXDataWorkerSISO> is a TJXDataWorkerSISOClass.
template <class T, class Kind = T>
TComPtr<Kind> NewWorker()
{
    return TComPtr<Kind>(CreateObject<T>());
}

// Frees a worker made for one call (the static Perform routines) when the scope ends, also
// when the call raises.
template <class T>
class TFreeWorkerOnExit
{
public:
    explicit TFreeWorkerOnExit(T *worker) noexcept
        : FWorker(worker)
    {}
    ~TFreeWorkerOnExit() { FWorker->Free(); }
    TFreeWorkerOnExit(const TFreeWorkerOnExit &) = delete;
    TFreeWorkerOnExit &operator=(const TFreeWorkerOnExit &) = delete;

private:
    T *FWorker;
};

// The result of one run over input of a worker of class T made for this call (the static
// Perform routines): setUp(T &) gives it its settings first. The worker is freed on every
// way out; its errors pass to the caller.
template <class T, class SetUp>
TComPtr<IJXData> ProcessOnce(IJXData *input, SetUp &&setUp)
{
    TComPtr<T> worker = NewWorker<T>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    setUp(*worker);
    TComPtr<IJXData> result;
    worker->Process(result, input);
    return result;
}

} // namespace kelvara
