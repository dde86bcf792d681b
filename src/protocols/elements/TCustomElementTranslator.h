#pragma once

#include "data/arrays/JXVarType.h"
#include "foundation/TJxPropertyUIValues.h"
#include "foundation/TOwnInterfacedObject.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

// One element of a decoded-data array as a translator sees it: the address of its bytes
// (a packed record's start for record elements) and the array's element type. The caller
// keeps the memory valid for the call; translators never keep the reference.
struct TElementInfo
{
    const void *pElement = nullptr;
    TJXVarType ElementType{};
};
using PElementInfo = const TElementInfo *;

// Base of the element translators: turns one aspect of an element into the text, value and
// sort order of one data-grid column. Plain objects owned by the grid column they serve.
// Main thread.
class TCustomElementTranslator
{
public:
    TCustomElementTranslator() = default;
    virtual ~TCustomElementTranslator();
    TCustomElementTranslator(const TCustomElementTranslator &) = delete;
    TCustomElementTranslator &operator=(const TCustomElementTranslator &) = delete;

    // The persistent identity of the class (the data grid stores it).
    virtual TGUID GetClassGUID() const noexcept = 0;
    // Empty text: nothing to show.
    virtual WideString GetString(PElementInfo aElementInfo);
    // NaN: the element has no numeric value; its text counts instead.
    virtual double GetValue(PElementInfo aElementInfo);
    // The sign orders the elements: by value when both have one, else by text in the user's
    // collation (case-sensitive).
    virtual std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2);

    TAlignment Alignment() const noexcept { return FAlignment; }
    void SetAlignment(TAlignment value) noexcept { FAlignment = value; }
    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value) { FCaption = value; }
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool value) noexcept { FVisible = value; }

private:
    TAlignment FAlignment = TAlignment::taLeftJustify;
    WideString FCaption;
    bool FVisible = true;
};

// A member of a translator family whose members differ only in what they are made with:
// TBase is made from the constant description Columns[Index], whose ClassID is the text of
// the member's class GUID. The table is passed whole, as a compiler may refuse a reference
// to one of its elements as a template argument.
template <class TBase, const auto &Columns, std::size_t Index>
class TElementTranslatorColumn final : public TBase
{
public:
    TElementTranslatorColumn()
        : TBase(Columns[Index])
    {}
    static constexpr TGUID ClassGUID() noexcept { return FClassGUID; }
    TGUID GetClassGUID() const noexcept override { return ClassGUID(); }

private:
    // Parsed when the class is compiled; a malformed text does not compile.
    static constexpr TGUID FClassGUID = TGUID::TryParse(Columns[Index].ClassID).value();
};

// A translator class: its class GUID and a maker of a new translator.
struct TElementTranslatorClass
{
    TGUID ClassGUID;
    std::unique_ptr<TCustomElementTranslator> (*Create)() = nullptr;
};

using TCustomElementTranslatorClassDynArray = std::vector<TElementTranslatorClass>;

template <class T>
TElementTranslatorClass ElementTranslatorClassOf() noexcept
{
    return {T::ClassGUID(),
            [] { return std::unique_ptr<TCustomElementTranslator>(std::make_unique<T>()); }};
}

} // namespace kelvara
