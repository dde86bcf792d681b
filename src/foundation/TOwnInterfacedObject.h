#pragma once

#include "foundation/IControlledObject.h"
#include "foundation/TObject.h"
#include "platform/com/TInterfaced.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace kelvara {

class TObjectFactory;

// Declares a class's identifier: ClassGUID() on the class, GetClassGUID() on an instance.
#define KELVARA_CLASS_GUID(text)                                                                   \
    static constexpr ::kelvara::TGUID ClassGUID() noexcept                                         \
    {                                                                                              \
        return ::kelvara::TGUID::FromText(text);                                                   \
    }                                                                                              \
    ::kelvara::TGUID GetClassGUID() const noexcept override                                        \
    {                                                                                              \
        return ClassGUID();                                                                        \
    }

// Reference-counted base object, free-standing or aggregated by a controller.
//
// Life cycle: CreateObject<T> constructs the object with a count of 1, runs its set-up
// (AfterConstruction) and drops that construction reference without freeing, so the creator
// owns an object that may have no interface references. It ends either through Free (by its
// owner) or through the last _Release. Both run BeforeDestruction first, which marks the
// object destroying and, in descendants, announces the end to every holder. Memory goes
// only when no reference is left: an object freed while references remain (its owner's
// own, or strays) stays allocated until the last of them is released; meanwhile it answers
// no interface (debug builds report such a query).
//
// Aggregated (controller given): the object's own interfaces are asked first, then the
// controller's; _AddRef and _Release change only the controller's count; the identity
// (the interface for IInterface) is still the object's own. The controller owns the object
// and frees it; as above, its memory stays while references taken through it remain (its
// own event firing holds one too), so a controller may free it at any time.
//
// Reference counts change atomically; everything else belongs to the main thread.
class TOwnInterfacedObject : public TObject, public IControlledObject
{
public:
    static constexpr TGUID ClassGUID() noexcept
    {
        return TGUID::FromText("{86B7D164-4A96-458A-AF3F-88F3129910CF}");
    }
    virtual TGUID GetClassGUID() const noexcept { return ClassGUID(); }

    explicit TOwnInterfacedObject(IInterface *controller = nullptr) noexcept;
    ~TOwnInterfacedObject() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    std::int32_t _AddRef() noexcept override;
    std::int32_t _Release() noexcept override;
    TComPtr<IInterface> GetController() noexcept override;

    // The object's own IInterface, its identity; not counted.
    IInterface *Self() noexcept { return static_cast<IControlledObject *>(this); }
    bool Destroying() const noexcept { return FDestroying; }
    std::int32_t RefCount() const noexcept { return FRefCount.load(); }
    // Ends the object (see the class comment). Calling it again does nothing.
    void Free() noexcept;
    // After this, a last _Release no longer destroys the object.
    void MarkDestroying() noexcept { FDestroying = true; }

protected:
    // Set-up run by CreateObject after the constructor, while the construction reference is
    // held; overrides call the inherited one first. May throw: the object is then freed.
    virtual void AfterConstruction() {}
    // Runs before any destructor body: marks destroying; overrides call the inherited one.
    virtual void BeforeDestruction() noexcept;
    // The object's own interface table: stores the interface `iid` in *obj (without a
    // reference) and answers true, or answers false. Overrides ask their interfaces and
    // then the inherited table.
    virtual bool GetInterface(const TGUID &iid, void **obj) noexcept;

private:
    friend class TObjectFactory;

    std::atomic<std::int32_t> FRefCount{1};
    bool FDestroying = false;
    bool FFreeing = false;
    // Free has run while references remained: the last _Release deletes.
    std::atomic<bool> FAwaitsLastRelease{false};
    // Aggregated: the references taken through this object. They count on the controller,
    // not on RefCount, but keep the object's memory after its controller frees it.
    std::atomic<std::int32_t> FAggregatedRefs{0};
    IInterface *FController;
};

class TObjectFactory
{
public:
    template <class T, class... Args>
    static T *Create(Args &&...args)
    {
        T *object = new T(std::forward<Args>(args)...);
        TOwnInterfacedObject *base = object;
        try {
            base->AfterConstruction();
        } catch (...) {
            base->FRefCount.fetch_sub(1);
            base->Free();
            throw;
        }
        base->FRefCount.fetch_sub(1);
        return object;
    }
};

// Constructs a T, runs its set-up and hands it out with a count of 0: to a TComPtr, which
// then holds its only count, or to an owner, which takes it through CreateOwned (TOwned.h).
template <class T, class... Args>
T *CreateObject(Args &&...args)
{
    return TObjectFactory::Create<T>(std::forward<Args>(args)...);
}

} // namespace kelvara
