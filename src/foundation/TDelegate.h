#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace kelvara {

template <class Signature>
class TDelegate;

// A method pointer: an object and one of its member functions, called as one. Two
// delegates are equal when they name the same object and the same member function, so a
// handler can be removed by the identity it was added with. An empty delegate is false.
template <class R, class... Args>
class TDelegate<R(Args...)>
{
public:
    TDelegate() noexcept = default;

    template <class C>
    TDelegate(C *object, R (C::*method)(Args...)) noexcept
        : FObject(object)
        , FOps(&OpsFor<C, R (C::*)(Args...)>)
    {
        Store(method);
    }

    template <class C>
    TDelegate(const C *object, R (C::*method)(Args...) const) noexcept
        : FObject(const_cast<C *>(object))
        , FOps(&OpsFor<C, R (C::*)(Args...) const>)
    {
        Store(method);
    }

    // Calls the handler; the delegate must not be empty.
    R operator()(Args... args) const
    {
        return FOps->Invoke(FObject, FMethod, std::forward<Args>(args)...);
    }

    explicit operator bool() const noexcept { return FOps != nullptr; }
    void *Object() const noexcept { return FObject; }

    friend bool operator==(const TDelegate &a, const TDelegate &b) noexcept
    {
        return a.FObject == b.FObject && a.FOps == b.FOps
               && (!a.FOps || a.FOps->Equal(a.FMethod, b.FMethod));
    }

private:
    struct TStorage
    {
        alignas(void *) unsigned char Bytes[2 * sizeof(void *)];
    };
    struct TOps
    {
        R (*Invoke)(void *object, const TStorage &method, Args... args);
        bool (*Equal)(const TStorage &a, const TStorage &b) noexcept;
    };

    template <class M>
    static const M &Load(const TStorage &storage) noexcept
    {
        return *std::launder(reinterpret_cast<const M *>(storage.Bytes));
    }

    template <class M>
    void Store(M method) noexcept
    {
        static_assert(sizeof(M) <= sizeof(TStorage), "member function pointer too large");
        static_assert(std::is_trivially_copyable_v<M>);
        ::new (static_cast<void *>(FMethod.Bytes)) M(method);
    }

    // The call's virtual-function branch reads the object's first word; for small classes
    // without virtual functions the compiler cannot see that branch is never taken.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    template <class C, class M>
    static R InvokeAs(void *object, const TStorage &method, Args... args)
    {
        return (static_cast<C *>(object)->*Load<M>(method))(std::forward<Args>(args)...);
    }
#pragma GCC diagnostic pop

    template <class M>
    static bool EqualAs(const TStorage &a, const TStorage &b) noexcept
    {
        return Load<M>(a) == Load<M>(b);
    }

    template <class C, class M>
    static constexpr TOps OpsFor{&InvokeAs<C, M>, &EqualAs<M>};

    void *FObject = nullptr;
    const TOps *FOps = nullptr;
    TStorage FMethod{};
};

} // namespace kelvara
