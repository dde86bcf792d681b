#pragma once

#include "data/arrays/JXVarType.h"
#include "foundation/TGUIDList.h"
#include "protocols/elements/TCustomElementTranslator.h"

#include <memory>
#include <vector>

namespace kelvara {

class IArrayNew;

// The translator classes that make up the data grid's columns, per element type and per
// record type (by the GUID of the record description), each list in registration order.
// Filled at start-up; owns no translators. Nothing raises: unknown keys give empty lists.
// Main thread.
class TElementTranslatorClasses
{
public:
    // Appends the class to the key's list (a class may be listed twice).
    void Add(TJXVarType aElementType, const TElementTranslatorClass &aTranslatorClass);
    void Add(const TGUID &aRecordGUID, const TElementTranslatorClass &aTranslatorClass);
    // Removes the first listing of the class; the key goes with its last class.
    void Remove(TJXVarType aElementType, const TElementTranslatorClass &aTranslatorClass);
    void Remove(const TGUID &aRecordGUID, const TElementTranslatorClass &aTranslatorClass);

    // The registry's own lists: valid until the registry changes.
    const TCustomElementTranslatorClassDynArray &
    GetTranslatorClasses(TJXVarType aElementType) const;
    const TCustomElementTranslatorClassDynArray &
    GetTranslatorClasses(const TGUID &aRecordGUID) const;
    // By the record description's GUID when the array has one, else by its element type.
    const TCustomElementTranslatorClassDynArray &GetTranslatorClasses(IArrayNew *aArray) const;

    // The first class with that GUID, element types before records; nil when none.
    const TElementTranslatorClass *
    GetTranslatorClassFromClassGUID(const TGUID &aClassGuid) const noexcept;
    // A new translator of that class; nil when none is registered.
    std::unique_ptr<TCustomElementTranslator>
    CreateTranslatorFromClassGUID(const TGUID &aClassGuid) const;

private:
    std::vector<TJXVarType> FElementTypeKey;
    std::vector<TCustomElementTranslatorClassDynArray> FElementTypeTranslatorClasses;
    TGUIDList FRecordGuidKey;
    std::vector<TCustomElementTranslatorClassDynArray> FRecordGuidTranslatorClasses;
};

// The program's registry, made on first use.
TElementTranslatorClasses &ElementTranslatorClasses();
// Shut-down: frees the program's registry.
void FreeElementTranslatorClasses() noexcept;

} // namespace kelvara
