#pragma once

#include "data/arrays/JXRecords.h"
#include "data/arrays/TCustomArrayNewOf.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvara {

// Large storage is placed on whole huge pages and marked for them, so that memory touched for
// the first time costs one fault per 2 MiB rather than one per small page; smaller storage
// comes from the standard allocator. Which of the two a block came from follows from its
// size alone.
inline constexpr std::size_t LargeStorageBytes = std::size_t{4} << 20;
// Storage of at least this many bytes starts on a cache line, so that kernels writing and
// reading it in vectors do not split every other vector over two lines.
inline constexpr std::size_t LineAlignedStorageBytes = 4096;
inline constexpr std::size_t CacheLineBytes = 64;
inline constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
void *AllocateLargeStorage(std::size_t bytes);
void FreeLargeStorage(void *p, std::size_t bytes) noexcept;
// Cache-line aligned storage below the large size. Each thread keeps the last few blocks it
// freed and hands them out again for storage of exactly their size, so that a stream making
// an output of the same size per block does not go through the allocator every time.
void *AllocateLineStorage(std::size_t bytes);
void FreeLineStorage(void *p, std::size_t bytes) noexcept;

// The allocator of array storage: the standard one, except that a cell made without a value
// is left as the memory holds it, so that storage written whole right after it is made (a
// placed grid) is not zeroed first, and that large storage lies on huge pages. Storage that is
// to hold zeros is made with T{} given.
template <class T>
struct TStorageAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = TStorageAllocator<U>;
    };

    TStorageAllocator() = default;
    template <class U>
    TStorageAllocator(const TStorageAllocator<U> &) noexcept
    {}

    T *allocate(std::size_t n)
    {
        if (n >= LargeStorageBytes / sizeof(T)) {
            if (n > std::allocator_traits<std::allocator<T>>::max_size(*this)) {
                throw std::bad_array_new_length();
            }
            return static_cast<T *>(AllocateLargeStorage(n * sizeof(T)));
        }
        if (n >= LineAlignedStorageBytes / sizeof(T) && alignof(T) < CacheLineBytes) {
            return static_cast<T *>(AllocateLineStorage(n * sizeof(T)));
        }
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (n >= LargeStorageBytes / sizeof(T)) {
            FreeLargeStorage(p, n * sizeof(T));
        } else if (n >= LineAlignedStorageBytes / sizeof(T) && alignof(T) < CacheLineBytes) {
            FreeLineStorage(p, n * sizeof(T));
        } else {
            std::allocator<T>::deallocate(p, n);
        }
    }

    template <class U>
    void construct(U *at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(at)) U;
    }
    template <class U, class... A>
    void construct(U *at, A &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<A>(args)...);
    }
};

template <class T>
using TStorage = std::vector<T, TStorageAllocator<T>>;

// Shared element storage: arrays made from it and their creator write the same memory.
// Storage of records with counted fields must come from NewDynArray, so that it releases
// the fields' references when it goes; elements of interface arrays are counted pointers.
template <class T>
using TDynArray = std::shared_ptr<TStorage<T>>;

// Storage holding `values`; for records with counted fields it takes over the references
// that the fields hold and releases them when the last holder lets go.
template <class T>
TDynArray<T> NewDynArray(TStorage<T> values = {})
{
    if constexpr (HasCountedFields<T>) {
        return TDynArray<T>(new TStorage<T>(std::move(values)), [](TStorage<T> *storage) {
            for (T &element : *storage) {
                ReleaseInterfaces(element);
            }
            delete storage;
        });
    } else {
        return std::make_shared<TStorage<T>>(std::move(values));
    }
}

// The same for values in another vector, moved over one by one.
template <class T, class A>
TDynArray<T> NewDynArray(std::vector<T, A> values)
{
    return NewDynArray(TStorage<T>(std::make_move_iterator(values.begin()),
                                   std::make_move_iterator(values.end())));
}

// A stored typed array. The root of its slice tree holds the elements; slices hold none and
// reach the root's under the tree's read lock. A root is read and written without a lock
// (callers do not resize it while others use it). No element index is checked.
template <class T>
class TArrayNew : public TCustomArrayNewOf<T>
{
public:
    // A new root [nLow..nLow + nLength - 1] with zeroed elements.
    static TComPtr<IArrayNewOf<T>> Create(std::int32_t nLength, std::int64_t nLow);
    // A new root over `initial` without copying it: writes through the array and through
    // the caller's storage meet the same memory.
    static TComPtr<IArrayNewOf<T>> Create(TDynArray<T> initial, std::int64_t nLow);

    T GetItem(std::int64_t nIndex) override;
    void SetItem(std::int64_t nIndex, T value);
    void SetFirst(T value) { SetItem(this->FLow, value); }
    void SetLast(T value) { SetItem(this->FHigh, value); }
    TComPtr<IArrayNewAccessor> GetAccessor() override;
    // A root resizes its elements (kept values stay, new ones are zero; storage shared with
    // a creator is copied first); a slice changes only its bounds.
    void SetLength(std::int32_t nLength) override;

    // Raw access on a root: counts one open access and answers the first element's memory
    // (nil when empty). Raises Exception "<class>.Access can only be called on the root
    // item holding the data!" on a slice.
    void *Access();
    void UnAccess() noexcept { FAccessCount.fetch_sub(1); }
    std::int32_t AccessCount() const noexcept { return FAccessCount.load(); }

    bool RecordExtremes(double min, double max) noexcept override;
    bool RecordedExtremes(double &min, double &max) const noexcept override;

protected:
    explicit TArrayNew(TJxSliceTreeItem *relative);
    // A root (relative nil) starts on `initial` when given, so that no empty storage is made
    // only to be replaced; a slice holds no storage.
    TArrayNew(TJxSliceTreeItem *relative, TDynArray<T> initial);

    // Completes a new root: zeroed elements, or the given storage (nil keeps the storage
    // the root has).
    void InitRoot(std::int32_t nLength, std::int64_t nLow);
    void InitRoot(TDynArray<T> initial, std::int64_t nLow);

    TJxSliceTreeItem *CreateRelative() override;
    void BeforeDetach() override;
    const char *BaseClassName() const override { return "TArrayNew"; }

private:
    template <class U>
    friend class TCustomArrayImplicit;

    // Forgets recorded extremes (see RecordExtremes); on a root.
    void ForgetExtremes() noexcept
    {
        if (FExtremesRecorded.load(std::memory_order_relaxed)) {
            FExtremesRecorded.store(false, std::memory_order_relaxed);
        }
    }

    TDynArray<T> FValues;
    std::atomic<std::int32_t> FAccessCount{0};
    // Set (release) after the two values are written.
    std::atomic<bool> FExtremesRecorded{false};
    double FRecordedMin = 0;
    double FRecordedMax = 0;
};

// Raw access to a stored root's memory at a byte offset; keeps the root alive and counts
// one open access on it while it lives.
template <class T>
class TArrayNewAccessor final : public TInterfacedObject<IArrayNewAccessor>
{
public:
    // `array` carries a reference that the accessor takes over.
    TArrayNewAccessor(TComPtr<IArrayNewOf<T>> array, TArrayNew<T> *root, std::uint64_t byteOffset);
    ~TArrayNewAccessor() override;

    void *GetDataPointer() noexcept override { return FDataPointer; }

private:
    TComPtr<IArrayNewOf<T>> FArray;
    TArrayNew<T> *FRoot;
    void *FDataPointer;
};

} // namespace kelvara
