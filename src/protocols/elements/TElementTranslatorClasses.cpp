/*
 * Holds the program's table of translator classes, looked up by element type or by record GUID.
 * Each half is a pair of parallel lists, keys and class lists, in which the same index belongs
 * together; Add and Remove change both sides, and a key stays only while its list has a class. The
 * array overload of GetTranslatorClasses chooses the half, while the search by class GUID goes
 * through both. ElementTranslatorClasses gives access to the one shared instance until
 * FreeElementTranslatorClasses is called.
 */
#include "protocols/elements/TElementTranslatorClasses.h"

#include "chunkfiles/TOnDemandInstance.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/IRecordInfo.h"

#include <algorithm>

namespace kelvara {

namespace {

TOnDemandInstance<TElementTranslatorClasses> gElementTranslatorClasses;

// Lets the lookups return a reference even when the key is unknown.
const TCustomElementTranslatorClassDynArray NoClasses;

void RemoveFirst(TCustomElementTranslatorClassDynArray &classes,
                 const TElementTranslatorClass &aTranslatorClass)
{
    // Classes are matched by ClassGUID alone, so the caller need not pass the same object that was
    // added. Erasing keeps the order of the remaining classes.
    const auto found =
        std::find_if(classes.begin(), classes.end(), [&](const TElementTranslatorClass &c) {
            return c.ClassGUID == aTranslatorClass.ClassGUID;
        });
    if (found != classes.end()) {
        classes.erase(found);
    }
}

const TElementTranslatorClass *
FindIn(const std::vector<TCustomElementTranslatorClassDynArray> &lists,
       const TGUID &aClassGuid) noexcept
{
    for (const TCustomElementTranslatorClassDynArray &classes : lists) {
        for (const TElementTranslatorClass &c : classes) {
            if (c.ClassGUID == aClassGuid) {
                // Points into the registry's own list, so a later Add or Remove can invalidate it.
                return &c;
            }
        }
    }
    return nullptr;
}

} // namespace

void TElementTranslatorClasses::Add(TJXVarType aElementType,
                                    const TElementTranslatorClass &aTranslatorClass)
{
    const auto key = std::find(FElementTypeKey.begin(), FElementTypeKey.end(), aElementType);
    // A new key and its list are both appended, which gives them the same index.
    if (key == FElementTypeKey.end()) {
        FElementTypeKey.push_back(aElementType);
        FElementTypeTranslatorClasses.push_back({aTranslatorClass});
        return;
    }
    FElementTypeTranslatorClasses[static_cast<std::size_t>(key - FElementTypeKey.begin())]
        .push_back(aTranslatorClass);
}

void TElementTranslatorClasses::Add(const TGUID &aRecordGUID,
                                    const TElementTranslatorClass &aTranslatorClass)
{
    const int key = FRecordGuidKey.IndexOf(aRecordGUID);
    if (key < 0) {
        // The GUID has to land at the end of FRecordGuidKey, because its class list is pushed to
        // the end as well.
        FRecordGuidKey.Add(aRecordGUID);
        FRecordGuidTranslatorClasses.push_back({aTranslatorClass});
        return;
    }
    FRecordGuidTranslatorClasses[static_cast<std::size_t>(key)].push_back(aTranslatorClass);
}

void TElementTranslatorClasses::Remove(TJXVarType aElementType,
                                       const TElementTranslatorClass &aTranslatorClass)
{
    const auto key = std::find(FElementTypeKey.begin(), FElementTypeKey.end(), aElementType);
    if (key == FElementTypeKey.end()) {
        return;
    }
    const auto classes = FElementTypeTranslatorClasses.begin() + (key - FElementTypeKey.begin());
    RemoveFirst(*classes, aTranslatorClass);
    // An emptied list leaves together with its key. Erasing just one of them would pair the later
    // keys with the wrong lists.
    if (classes->empty()) {
        FElementTypeTranslatorClasses.erase(classes);
        FElementTypeKey.erase(key);
    }
}

void TElementTranslatorClasses::Remove(const TGUID &aRecordGUID,
                                       const TElementTranslatorClass &aTranslatorClass)
{
    const int key = FRecordGuidKey.IndexOf(aRecordGUID);
    if (key < 0) {
        return;
    }
    const auto classes = FRecordGuidTranslatorClasses.begin() + key;
    RemoveFirst(*classes, aTranslatorClass);
    // The same index addresses the list and the GUID, so both go here as well.
    if (classes->empty()) {
        FRecordGuidTranslatorClasses.erase(classes);
        FRecordGuidKey.Delete(key);
    }
}

const TCustomElementTranslatorClassDynArray &
TElementTranslatorClasses::GetTranslatorClasses(TJXVarType aElementType) const
{
    const auto key = std::find(FElementTypeKey.begin(), FElementTypeKey.end(), aElementType);
    if (key == FElementTypeKey.end()) {
        return NoClasses;
    }
    return FElementTypeTranslatorClasses[static_cast<std::size_t>(key - FElementTypeKey.begin())];
}

const TCustomElementTranslatorClassDynArray &
TElementTranslatorClasses::GetTranslatorClasses(const TGUID &aRecordGUID) const
{
    const int key = FRecordGuidKey.IndexOf(aRecordGUID);
    return key < 0 ? NoClasses : FRecordGuidTranslatorClasses[static_cast<std::size_t>(key)];
}

const TCustomElementTranslatorClassDynArray &
TElementTranslatorClasses::GetTranslatorClasses(IArrayNew *aArray) const
{
    // A record array is looked up by its GUID alone: when that GUID is not registered the result
    // is empty, without falling back to the element type. aArray must not be null.
    if (const TComPtr<IRecordInfo> record = aArray->GetRecordInfo()) {
        return GetTranslatorClasses(record->GetGuid());
    }
    return GetTranslatorClasses(aArray->GetElementType());
}

const TElementTranslatorClass *
TElementTranslatorClasses::GetTranslatorClassFromClassGUID(const TGUID &aClassGuid) const noexcept
{
    if (const TElementTranslatorClass *found = FindIn(FElementTypeTranslatorClasses, aClassGuid)) {
        return found;
    }
    return FindIn(FRecordGuidTranslatorClasses, aClassGuid);
}

std::unique_ptr<TCustomElementTranslator>
TElementTranslatorClasses::CreateTranslatorFromClassGUID(const TGUID &aClassGuid) const
{
    const TElementTranslatorClass *found = GetTranslatorClassFromClassGUID(aClassGuid);
    // The new translator belongs to the caller; the registry keeps no link to it.
    return found != nullptr ? found->Create() : nullptr;
}

TElementTranslatorClasses &ElementTranslatorClasses()
{
    return gElementTranslatorClasses.Get();
}

void FreeElementTranslatorClasses() noexcept
{
    // References and pointers obtained from the registry must not be used after this call.
    gElementTranslatorClasses.Free();
}

} // namespace kelvara
