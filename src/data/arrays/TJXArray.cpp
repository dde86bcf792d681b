/*
 * Makes new typed arrays by turning a run-time element type into a compile-time one and
 * instantiating the matching array template. Create and the fallback paths of both overwrite
 * variants end in CreateEx, which alone decides which types are supported and raises for the rest.
 * CreateOfRaw builds on CreateForOverwrite and then fills the memory, while CreateAs takes the
 * kind from an existing array. No state is kept between calls, and the caller owns the result
 * through the returned reference.
 */
#include "data/arrays/TJXArray.h"

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/IJXData.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TArrayNew.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
TComPtr<IArrayNew>
TJXArray::Create(TJXVarType elementType, std::int32_t nElementCount, std::int64_t nLow)
{
    return CreateEx(elementType, nullptr, nElementCount, nLow);
}

TComPtr<IArrayNew>
TJXArray::CreateForOverwrite(TJXVarType elementType, std::int32_t nElementCount, std::int64_t nLow)
{
    // The visitor passes a tag whose type describes the element, so each kind gets its own
    // instantiation and the branches that don't apply are discarded at compile time.
    return VisitElementKind(elementType, [&](auto kind) -> TComPtr<IArrayNew> {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            using E = typename K::Element;
            // Storage made without values stays as the memory holds it (TStorageAllocator).
            // A negative count makes an empty array, as in Create.
            const auto size = static_cast<std::size_t>(std::max<std::int32_t>(nElementCount, 0));
            return TArrayNew<E>::Create(NewDynArray(TStorage<E>(size)), nLow);
        } else {
            return Create(elementType, nElementCount, nLow);
        }
    });
}

TJXArray::TNewForOverwrite TJXArray::CreateForOverwriteWithData(TJXVarType elementType,
                                                                std::int32_t nElementCount,
                                                                std::int64_t nLow)
{
    return VisitElementKind(elementType, [&](auto kind) -> TNewForOverwrite {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            using E = typename K::Element;
            // The clamp comes before the cast because -1 converted to std::size_t would become the
            // largest possible size; here it becomes 0.
            const auto size = static_cast<std::size_t>(std::max<std::int32_t>(nElementCount, 0));
            TComPtr<IArrayNewOf<E>> typed =
                TArrayNew<E>::Create(NewDynArray(TStorage<E>(size)), nLow);
            // The static cast holds because TArrayNew<E>::Create on the line above made the
            // object.
            auto *root = static_cast<TArrayNew<E> *>(typed.Get());
            // Nobody else holds the new root: its memory stays where it is while the caller
            // writes it.
            void *data = root->Access();
            root->UnAccess();
            // Root and Data are plain pointers that own nothing: they stay usable only while the
            // caller keeps Array or another reference to it.
            return TNewForOverwrite{TComPtr<IArrayNew>(std::move(typed)), root, data};
        } else {
            TComPtr<IArrayNew> array = Create(elementType, nElementCount, nLow);
            // The concrete class was chosen inside CreateEx, so it is looked up at run time. The
            // pointer is taken before the reference is moved into the result.
            auto *root = dynamic_cast<TCustomArrayNew *>(array.Get());
            return TNewForOverwrite{std::move(array), root, nullptr};
        }
    });
}

TComPtr<IArrayNew> TJXArray::CreateEx(TJXVarType elementType,
                                      IRecordInfo *pvExtra,
                                      std::int32_t nElementCount,
                                      std::int64_t nLow)
{
    return VisitElementKind(elementType, [&](auto kind) -> TComPtr<IArrayNew> {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Record) {
            // Without an array class for the description, control leaves this branch and reaches
            // the throw at the end.
            if (TArrayNewClass arrayClass = GetRecordArrayClass(RecordInfoToTypeInfo(pvExtra))) {
                return arrayClass(nElementCount, nLow);
            }
        } else if constexpr (
            !std::is_void_v<
                typename K::Element> && !(K::Class == TElementClass::Index && K::HasFloatField)) {
            // Fractional index arrays are not made.
            return TArrayNew<typename K::Element>::Create(nElementCount, nLow);
        }
        // Reached by kinds with a void element type, by fractional index kinds and by records that
        // have no array class.
        throw EJXAUnsupportedData();
    });
}

TComPtr<IArrayNew> TJXArray::CreateOfRaw(TJXVarType elementType,
                                         const void *pSrcData,
                                         std::int32_t nElementCount,
                                         std::int64_t nLow)
{
    // Every byte is copied over right away.
    TComPtr<IArrayNew> result = CreateForOverwrite(elementType, nElementCount, nLow);
    // With a zero or negative count pSrcData is never read, so it may be null then.
    if (nElementCount > 0) {
        {
            TComPtr<IArrayNewAccessor> accessor = result->GetAccessor();
            // Both factors are widened before multiplying: 300,000,000 elements of 8 bytes are
            // 2,400,000,000 bytes, more than a 32-bit signed product can hold.
            std::memcpy(accessor->GetDataPointer(),
                        pSrcData,
                        static_cast<std::size_t>(nElementCount)
                            * static_cast<std::size_t>(JXVarTypeSize(elementType)));
        }
        // The array releases what its slots hold, so copied references need owners of their
        // own (nothing for plain elements).
        AddRefArrayElements(result.Get(), 0, -1);
    }
    return result;
}

TComPtr<IArrayNew> TJXArray::CreateAs(IArrayNew *array,
                                      std::int32_t nElementCount,
                                      std::int64_t nLow,
                                      TCreateAsOptions options)
{
    // This test must precede the cast to TCustomArrayNew below, which would also accept a view of
    // that class and return a plain stored array without its scaling. The array must not be null
    // in this overload.
    if (!options.Contains(caoRemoveGainOffset)) {
        if (TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array)) {
            TComPtr<IArrayNew> source = view->GetSource();
            // The recursion passes the options on, so a source that is itself a gain/offset view
            // is rebuilt the same way, down to the first array that is not one.
            TComPtr<IArrayNew> newSource = CreateAs(source.Get(), nElementCount, nLow, options);
            return CreateArrayGainOffset(
                newSource.Get(), view->GetGain(), view->GetOffset(), /*bMerge=*/true);
        }
    }
    // Computed arrays (views included) make stored arrays of their element type: the class
    // of their stored copy, which therefore need not be made.
    if (auto *node = dynamic_cast<TCustomArrayNew *>(array)) {
        return node->NewRootOfSameClass(nElementCount, nLow);
    }
    // Arrays of other classes are known only through their interface. The local reference keeps
    // the record description alive while CreateEx uses the raw pointer.
    TComPtr<IRecordInfo> recordInfo = array->GetRecordInfo();
    return CreateEx(array->GetElementType(), recordInfo.Get(), nElementCount, nLow);
}

TComPtr<IArrayNew> TJXArray::CreateAs(IArrayNew *array, TCreateAsOptions options)
{
    if (!array) {
        return nullptr;
    }
    return CreateAs(array, array->GetLength(), array->GetLow(), options);
}

} // namespace kelvara
