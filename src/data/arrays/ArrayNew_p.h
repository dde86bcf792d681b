#pragma once

// Member definitions of the typed array templates; included only where they are
// instantiated (the ArrayNew*Instances.cpp files, one per element-type family, so that no
// one translation unit carries them all).

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TArrayShift.h"
#include "data/arrays/TCustomArrayImplicit.h"
#include "data/arrays/TCustomArrayNewOf.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelvara {

namespace arrays_detail {

using ILock = IJxMultiReadExclusiveWriteSynchronizer;

// Gives a lock level back when the scope ends, also on an exception.
template <bool Write>
class TLockLevel
{
public:
    explicit TLockLevel(TComPtr<ILock> lock) noexcept
        : FLock(std::move(lock))
    {}
    TLockLevel(const TLockLevel &) = delete;
    TLockLevel &operator=(const TLockLevel &) = delete;
    ~TLockLevel()
    {
        if constexpr (Write) {
            FLock->EndWrite();
        } else {
            FLock->EndRead();
        }
    }

private:
    TComPtr<ILock> FLock;
};

using TReadLevel = TLockLevel<false>;
using TWriteLevel = TLockLevel<true>;

inline std::size_t Position(std::int64_t nIndex, std::int64_t low)
{
    return static_cast<std::size_t>(nIndex - low);
}

// A copy of an element that owns references of its own.
template <class T>
T ReadElement(const T &slot) noexcept
{
    T copy = slot;
    if constexpr (HasCountedFields<T>) {
        AddRefInterfaces(copy);
    }
    return copy;
}

// Counted assignment that hands the old element back with its references instead of
// releasing them; the caller gives them up with ReleaseElement. The new references are taken
// before the old ones go, so storing the value a slot already holds never frees it. The
// caller keeps its own references in value.
template <class T>
T ExchangeElement(T &slot, T value) noexcept
{
    if constexpr (HasCountedFields<T>) {
        AddRefInterfaces(value);
    }
    std::swap(slot, value);
    return value;
}

// Gives up the references of an element handed back by ExchangeElement (interface elements
// give theirs up when they go).
template <class T>
void ReleaseElement(T &old) noexcept
{
    if constexpr (HasCountedFields<T>) {
        ReleaseInterfaces(old);
    }
}

// Adds one reference per counted field after elements were copied as plain values.
template <class T>
void AddRefCopied(const T *first, std::size_t count) noexcept
{
    if constexpr (HasCountedFields<T>) {
        for (std::size_t i = 0; i < count; ++i) {
            AddRefInterfaces(first[i]);
        }
    }
}

} // namespace arrays_detail

// TCustomArrayNewOf<T>

template <class T>
TCustomArrayNewOf<T>::TCustomArrayNewOf(TJxSliceTreeItem *relative)
    : TCustomArrayNew(relative)
{
    FElementType = TypeInfoToJXVarType(ElementTypeInfoOf<T>);
    if (FElementType == vtRecord) {
        FRecordInfo = TypeInfoToRecordInfo(ElementTypeInfoOf<T>);
    }
}

template <class T>
HRESULT TCustomArrayNewOf<T>::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (GetInterface(iid, obj)) {
        AddRefNode();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

template <class T>
bool TCustomArrayNewOf<T>::GetInterface(const TGUID &iid, void **obj) noexcept
{
    auto *self = static_cast<IArrayNewOf<T> *>(this);
    if (iid == IInterface::IID) {
        *obj = static_cast<IInterface *>(self);
    } else if (iid == IArrayNewOld::IID) {
        *obj = static_cast<IArrayNewOld *>(self);
    } else if (iid == IArrayNew::IID) {
        *obj = static_cast<IArrayNew *>(self);
    } else if (iid == IArrayNewOf<T>::IID) {
        *obj = self;
    } else {
        return false;
    }
    return true;
}

template <class T>
void *TCustomArrayNewOf<T>::GetDataPointer()
{
    TComPtr<IArrayNewAccessor> accessor = this->GetAccessor();
    return accessor->GetDataPointer();
}

// The buffer holds a valid element or zero bytes: what it held is given up, and it takes
// over the references of the element read.
template <class T>
void TCustomArrayNewOf<T>::GetItemRaw(std::int64_t nIndex, void *item)
{
    T value = this->GetItem(nIndex);
    auto *target = static_cast<T *>(item);
    if constexpr (HasCountedFields<T>) {
        ReleaseInterfaces(*target);
    }
    *target = std::move(value);
}

template <class T>
const TJXTypeInfo *TCustomArrayNewOf<T>::GetElementTypeInfo()
{
    return ElementTypeInfoOf<T>;
}

template <class T>
TComPtr<IArrayNew> TCustomArrayNewOf<T>::Slice(std::int64_t nLow, std::int32_t nCount)
{
    return SliceTyped(nLow, nCount);
}

template <class T>
TComPtr<IArrayNew> TCustomArrayNewOf<T>::SliceFromTo(std::int64_t nLow, std::int64_t nHigh)
{
    return SliceFromToTyped(nLow, nHigh);
}

template <class T>
TComPtr<IArrayNew> TCustomArrayNewOf<T>::Shift(std::int32_t nIndexOffset)
{
    return ShiftTyped(nIndexOffset);
}

template <class T>
TComPtr<IArrayNewOf<T>> TCustomArrayNewOf<T>::SliceTyped(std::int64_t nLow, std::int32_t nCount)
{
    // A slice reaching beyond the 64-bit indices is refused as out of bounds at their end.
    std::int64_t nHigh = 0;
    if (__builtin_add_overflow(nLow, static_cast<std::int64_t>(nCount) - 1, &nHigh)) {
        nHigh = nCount > 0 ? std::numeric_limits<std::int64_t>::max()
                           : std::numeric_limits<std::int64_t>::min();
    }
    return SliceFromToTyped(nLow, nHigh);
}

template <class T>
TComPtr<IArrayNewOf<T>> TCustomArrayNewOf<T>::SliceFromToTyped(std::int64_t nLow,
                                                               std::int64_t nHigh)
{
    // Every node of a tree is of the root's class; the node carries the caller's reference.
    auto *node = static_cast<TCustomArrayNewOf<T> *>(TJxSliceTreeItem::SliceFromTo(nLow, nHigh));
    return TComPtr<IArrayNewOf<T>>::Attach(node);
}

template <class T>
TComPtr<IArrayNewOf<T>> TCustomArrayNewOf<T>::ShiftTyped(std::int32_t nIndexOffset)
{
    return TArrayShift<T>::Create(TComPtr<IArrayNewOf<T>>(this), nIndexOffset);
}

template <class T>
TComPtr<IArrayNew> TCustomArrayNewOf<T>::TryJoin(IArrayNew *array, bool &nonTouching)
{
    nonTouching = false;
    if (this->IsRoot()) {
        return nullptr;
    }
    const std::int64_t low = array->GetLow();
    const std::int64_t high = array->GetHigh();
    if (low != FHigh + 1) {
        nonTouching = true;
        return nullptr;
    }
    arrays_detail::TWriteLevel level(BeginWriteCurrent(FLock));
    auto *root = static_cast<TCustomArrayNewOf<T> *>(FindRoot());
    if (root == this || low < root->FLow || high > root->FHigh) {
        return nullptr;
    }
    // The tree hands out one node per range: `array` is a slice of this tree exactly when
    // the root's slice of its range is the same object.
    TComPtr<IArrayNew> same = root->SliceFromTo(low, high);
    if (Identity(same.Get()) != Identity(array)) {
        return nullptr;
    }
    return root->SliceFromTo(FLow, high);
}

template <class T>
TComPtr<IArrayNew> TCustomArrayNewOf<T>::Append(IArrayNew *array)
{
    bool nonTouching = false;
    TComPtr<IArrayNew> result = TryJoin(array, nonTouching);
    if (!result) {
        if (nonTouching) {
            throw EJXACannotAppendNonTouching();
        }
        throw EJXACannotAppendDifferentRoots();
    }
    return result;
}

template <class T>
bool TCustomArrayNewOf<T>::TryAppend(IArrayNew *array, TComPtr<IArrayNew> &result)
{
    bool nonTouching = false;
    result = TryJoin(array, nonTouching);
    return static_cast<bool>(result);
}

template <class T>
TComPtr<IEnumeratorOf<T>> TCustomArrayNewOf<T>::GetEnumerator()
{
    return TComPtr<IEnumeratorOf<T>>(new TArrayNewEnumerator<T>(this));
}

template <class T>
TComPtr<IArrayNew> TCustomArrayNewOf<T>::NewRootOfSameClass(std::int32_t nLength, std::int64_t nLow)
{
    return TArrayNew<T>::Create(nLength, nLow);
}

template <class T>
std::string TCustomArrayNewOf<T>::ClassName() const
{
    return std::string(BaseClassName()) + "<" + WideToUtf8(ElementTypeInfoOf<T>->QualifiedName)
           + ">";
}

// TArrayNewEnumerator<T>

template <class T>
TArrayNewEnumerator<T>::TArrayNewEnumerator(IArrayNewOf<T> *array)
    : FIndex(array->GetLow() - 1)
    , FArrayNew(array)
{}

template <class T>
bool TArrayNewEnumerator<T>::MoveNext()
{
    if (FIndex < FArrayNew->GetHigh()) {
        ++FIndex;
        return true;
    }
    return false;
}

template <class T>
void TArrayNewEnumerator<T>::Reset()
{
    FIndex = FArrayNew->GetLow() - 1;
}

// TArrayNew<T>

template <class T>
TArrayNew<T>::TArrayNew(TJxSliceTreeItem *relative)
    : TArrayNew(relative, nullptr)
{}

template <class T>
TArrayNew<T>::TArrayNew(TJxSliceTreeItem *relative, TDynArray<T> initial)
    : TCustomArrayNewOf<T>(relative)
{
    if (!relative) {
        FValues = initial ? std::move(initial) : NewDynArray<T>();
    }
}

template <class T>
void TArrayNew<T>::InitRoot(std::int32_t nLength, std::int64_t nLow)
{
    this->FLow = nLow;
    SetLength(nLength);
}

template <class T>
void TArrayNew<T>::InitRoot(TDynArray<T> initial, std::int64_t nLow)
{
    if (initial) {
        FValues = std::move(initial);
    }
    this->FLow = nLow;
    this->FHigh = nLow + static_cast<std::int64_t>(FValues->size()) - 1;
    this->SetHighMax(this->FHigh);
}

template <class T>
TComPtr<IArrayNewOf<T>> TArrayNew<T>::Create(std::int32_t nLength, std::int64_t nLow)
{
    auto *array = new TArrayNew<T>(nullptr);
    TComPtr<IArrayNewOf<T>> result(array);
    array->InitRoot(nLength, nLow);
    return result;
}

template <class T>
TComPtr<IArrayNewOf<T>> TArrayNew<T>::Create(TDynArray<T> initial, std::int64_t nLow)
{
    auto *array = new TArrayNew<T>(nullptr, std::move(initial));
    TComPtr<IArrayNewOf<T>> result(array);
    array->InitRoot(TDynArray<T>(), nLow);
    return result;
}

template <class T>
T TArrayNew<T>::GetItem(std::int64_t nIndex)
{
    if (this->IsRoot()) {
        return arrays_detail::ReadElement((*FValues)[arrays_detail::Position(nIndex, this->FLow)]);
    }
    arrays_detail::TReadLevel level(BeginReadCurrent(this->FLock));
    auto *root = static_cast<TArrayNew<T> *>(this->FindRoot());
    return arrays_detail::ReadElement(
        (*root->FValues)[arrays_detail::Position(nIndex, root->FLow)]);
}

template <class T>
void TArrayNew<T>::SetItem(std::int64_t nIndex, T value)
{
    if (this->IsRoot()) {
        ForgetExtremes();
        T old = arrays_detail::ExchangeElement(
            (*FValues)[arrays_detail::Position(nIndex, this->FLow)], std::move(value));
        arrays_detail::ReleaseElement(old);
        return;
    }
    // The read lock guards the tree's shape and the root's storage, not element values. The
    // old element goes after the lock is given back: it may hold the last reference to a node
    // of this very tree, whose release takes the tree's write lock.
    T old = [&] {
        arrays_detail::TReadLevel level(BeginReadCurrent(this->FLock));
        auto *root = static_cast<TArrayNew<T> *>(this->FindRoot());
        root->ForgetExtremes();
        return arrays_detail::ExchangeElement(
            (*root->FValues)[arrays_detail::Position(nIndex, root->FLow)], std::move(value));
    }();
    arrays_detail::ReleaseElement(old);
}

template <class T>
TComPtr<IArrayNewAccessor> TArrayNew<T>::GetAccessor()
{
    if (this->IsRoot()) {
        return TComPtr<IArrayNewAccessor>(
            new TArrayNewAccessor<T>(TComPtr<IArrayNewOf<T>>(this), this, 0));
    }
    arrays_detail::TReadLevel level(BeginReadCurrent(this->FLock));
    auto *root = static_cast<TArrayNew<T> *>(this->FindRoot());
    TJxSliceTreeItem::AddRefReached(root);
    auto rootRef = TComPtr<IArrayNewOf<T>>::Attach(root);
    // 64-bit byte offset: a 32-bit one would address outside large storage.
    auto offset = static_cast<std::uint64_t>(this->FLow - root->FLow) * sizeof(T);
    return TComPtr<IArrayNewAccessor>(new TArrayNewAccessor<T>(std::move(rootRef), root, offset));
}

template <class T>
void TArrayNew<T>::SetLength(std::int32_t nLength)
{
    if (this->IsRoot()) {
        ForgetExtremes();
        const auto size = static_cast<std::size_t>(std::max<std::int32_t>(nLength, 0));
        if (FValues.use_count() > 1) {
            // The other holders keep the shared storage; only the kept elements are copied.
            const std::size_t kept = std::min(size, FValues->size());
            auto own = NewDynArray<T>(TStorage<T>(FValues->begin(), FValues->begin() + kept));
            arrays_detail::AddRefCopied(own->data(), kept);
            FValues = std::move(own);
        }
        if constexpr (HasCountedFields<T>) {
            for (std::size_t i = size; i < FValues->size(); ++i) {
                ReleaseInterfaces((*FValues)[i]);
            }
        }
        FValues->resize(size, T{});
    }
    TCustomArrayNew::SetLength(nLength);
}

template <class T>
void *TArrayNew<T>::Access()
{
    if (!this->IsRoot()) {
        throw Exception(this->ClassName()
                        + ".Access can only be called on the root item holding the data!");
    }
    FAccessCount.fetch_add(1);
    ForgetExtremes();
    return this->FHigh < this->FLow ? nullptr : FValues->data();
}

template <class T>
bool TArrayNew<T>::RecordExtremes(double min, double max) noexcept
{
    constexpr TJXVarType Type = JXVarTypeOf<T>;
    if constexpr (Type < vtInt8 || Type > vtFloat64) {
        (void)min;
        (void)max;
        return false;
    } else {
        // NaN fails the comparison.
        const bool bZero = std::is_floating_point_v<T> && (min == 0 || max == 0);
        if (!(min <= max) || bZero || !this->IsRoot() || this->FHigh < this->FLow
            || FAccessCount.load() != 0 || FValues.use_count() != 1) {
            return false;
        }
        if (!this->IsLoneRoot()) {
            arrays_detail::TReadLevel level(BeginReadCurrent(this->FLock));
            if (this->NodeFirstChild()) {
                return false;
            }
        }
        FRecordedMin = min;
        FRecordedMax = max;
        FExtremesRecorded.store(true, std::memory_order_release);
        return true;
    }
}

template <class T>
bool TArrayNew<T>::RecordedExtremes(double &min, double &max) const noexcept
{
    if (!FExtremesRecorded.load(std::memory_order_acquire)) {
        return false;
    }
    min = FRecordedMin;
    max = FRecordedMax;
    return true;
}

template <class T>
TJxSliceTreeItem *TArrayNew<T>::CreateRelative()
{
    // The new slice reaches this tree's elements.
    static_cast<TArrayNew<T> *>(this->FindRoot())->ForgetExtremes();
    return new TArrayNew(this);
}

template <class T>
void TArrayNew<T>::BeforeDetach()
{
    auto *root = static_cast<TArrayNew<T> *>(this->FindRoot());
    const std::int64_t count = std::max<std::int64_t>(this->NodeHighMax() - this->FLow + 1, 0);
    auto values = NewDynArray<T>(TStorage<T>(static_cast<std::size_t>(count), T{}));
    // Only what the root really holds is copied (a root shortened under its slices holds
    // less); the rest stays zero.
    const std::int64_t rootHigh = root->FLow + static_cast<std::int64_t>(root->FValues->size()) - 1;
    const std::int64_t from = std::max(this->FLow, root->FLow);
    const std::int64_t to = std::min(this->NodeHighMax(), rootHigh);
    if (from <= to) {
        auto first = root->FValues->begin() + (from - root->FLow);
        std::copy(first, first + (to - from + 1), values->begin() + (from - this->FLow));
        arrays_detail::AddRefCopied(values->data() + (from - this->FLow),
                                    static_cast<std::size_t>(to - from + 1));
    }
    FValues = std::move(values);
}

// TArrayNewAccessor<T>

template <class T>
TArrayNewAccessor<T>::TArrayNewAccessor(TComPtr<IArrayNewOf<T>> array,
                                        TArrayNew<T> *root,
                                        std::uint64_t byteOffset)
    : FArray(std::move(array))
    , FRoot(root)
    , FDataPointer(nullptr)
{
    if (void *data = FRoot->Access()) {
        FDataPointer = static_cast<char *>(data) + byteOffset;
    }
}

template <class T>
TArrayNewAccessor<T>::~TArrayNewAccessor()
{
    FRoot->UnAccess();
}

// TCustomArrayImplicit<T>

template <class T>
TComPtr<IArrayNewOf<T>> TCustomArrayImplicit<T>::GetOverSizedExplicit()
{
    if (FExplicitRefOverSized) {
        return FExplicitRefOverSized;
    }
    // A range that a 32-bit length cannot count (the unbounded linear axis) has no copy.
    const std::int64_t count = this->NodeHighMax() - this->FLow + 1;
    if (count > std::numeric_limits<std::int32_t>::max()) {
        throw EJXDNegativeLength();
    }
    TComPtr<IArrayNewOf<T>> copy = TArrayNew<T>::Create(0, this->FLow);
    FExplicit = static_cast<TArrayNew<T> *>(copy.Get());
    FExplicit->SetLength(static_cast<std::int32_t>(count));
    try {
        FillExplicit();
    } catch (...) {
        FExplicit = nullptr;
        throw;
    }
    FExplicit = nullptr;
    FExplicitRefOverSized = copy;
    return copy;
}

template <class T>
TComPtr<IArrayNewOf<T>> TCustomArrayImplicit<T>::GetExplicitTyped()
{
    if (TComPtr<IArrayNewOf<T>> known = FExplicitRef.Load()) {
        return known;
    }
    arrays_detail::TWriteLevel level(BeginWriteCurrent(this->FLock));
    if (TComPtr<IArrayNewOf<T>> known = FExplicitRef.Load()) {
        return known;
    }
    for (TJxSliceTreeItem *node = this->FParent; node; node = node->NodeParent()) {
        auto *p = static_cast<TCustomArrayImplicit<T> *>(node);
        if (!p->FExplicitRefOverSized || p->FExplicitRefOverSized->GetHigh() < this->FLow) {
            continue;
        }
        const bool short_ = p->FExplicitRefOverSized->GetHigh() < this->NodeHighMax();
        auto *grand = static_cast<TCustomArrayImplicit<T> *>(p->NodeParent());
        if (short_ && grand && grand->FExplicitRefOverSized) {
            continue; // a copy further up may cover more
        }
        if (short_) {
            p->FExplicitRefOverSized = nullptr;
            p->FExplicitRef.Store(nullptr);
        }
        TComPtr<IArrayNewOf<T>> copy = p->GetOverSizedExplicit();
        FExplicitRef.Store(copy->SliceFromToTyped(this->FLow, this->FHigh));
        FExplicitRefOverSized = copy->SliceFromToTyped(this->FLow, this->NodeHighMax());
        return FExplicitRef.Load();
    }
    TComPtr<IArrayNewOf<T>> copy = GetOverSizedExplicit();
    FExplicitRef.Store(copy->SliceFromToTyped(this->FLow, this->FHigh));
    ClearChildExplicits();
    return FExplicitRef.Load();
}

// Descendants drop their copies so that they take slices of this node's copy next time.
template <class T>
void TCustomArrayImplicit<T>::ClearChildExplicits() noexcept
{
    for (TJxSliceTreeItem *child : this->FChildren) {
        auto *c = static_cast<TCustomArrayImplicit<T> *>(child);
        c->FExplicitRefOverSized = nullptr;
        c->FExplicitRef.Store(nullptr);
        c->ClearChildExplicits();
    }
}

template <class T>
TComPtr<IArrayNew> TCustomArrayImplicit<T>::GetExplicit()
{
    return GetExplicitTyped();
}

template <class T>
TComPtr<IArrayNewAccessor> TCustomArrayImplicit<T>::GetAccessor()
{
    return GetExplicitTyped()->GetAccessor();
}

// TArrayShift<T>

template <class T>
TArrayShift<T>::TArrayShift(TJxSliceTreeItem *relative,
                            TComPtr<IArrayNewOf<T>> source,
                            std::int32_t nIndexOffset)
    : TCustomArrayNewOf<T>(relative)
    , FSource(std::move(source))
    , FIndexOffset(nIndexOffset)
{
    this->FLow = FSource->GetLow() - nIndexOffset;
    this->FHigh = FSource->GetHigh() - nIndexOffset;
    this->SetHighMax(this->FHigh);
}

template <class T>
TComPtr<IArrayNewOf<T>> TArrayShift<T>::Create(TComPtr<IArrayNewOf<T>> source,
                                               std::int32_t nIndexOffset)
{
    return TComPtr<IArrayNewOf<T>>(new TArrayShift<T>(nullptr, std::move(source), nIndexOffset));
}

template <class T>
T TArrayShift<T>::GetItem(std::int64_t nIndex)
{
    return FSource->GetItem(nIndex + FIndexOffset);
}

// View index i is source index i + offset, so the source's part of [nLow..nHigh] starts at
// nLow + offset.
template <class T>
TComPtr<IArrayNewOf<T>> TArrayShift<T>::SliceTyped(std::int64_t nLow, std::int32_t nCount)
{
    return FSource->SliceTyped(nLow + FIndexOffset, nCount)->ShiftTyped(FIndexOffset);
}

template <class T>
TComPtr<IArrayNewOf<T>> TArrayShift<T>::SliceFromToTyped(std::int64_t nLow, std::int64_t nHigh)
{
    return FSource->SliceFromToTyped(nLow + FIndexOffset, nHigh + FIndexOffset)
        ->ShiftTyped(FIndexOffset);
}

// Instantiates every class template over one stored element type.
#define KELVARA_STORED_ARRAY(T)                                                                    \
    template class TCustomArrayNewOf<T>;                                                           \
    template class TArrayNewEnumerator<T>;                                                         \
    template class TArrayNew<T>;                                                                   \
    template class TArrayNewAccessor<T>;                                                           \
    template class TArrayShift<T>;

} // namespace kelvara
