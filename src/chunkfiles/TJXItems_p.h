#pragma once

#include "platform/rtl/Variant.h"

#include <functional>
#include <optional>

namespace kelvara {

// Whether a failing element of a one-dimensional index array fails the whole call or
// stays empty while the others are answered.
enum class TElementFailure : bool { FailsCall, LeavesEmpty };

// The answer for one position or identifier `key`; `inArray` when it becomes an element
// of an answer array.
using TIndexAnswer = std::function<Variant(const Variant &key, bool inArray)>;

// The answer to an index argument in the forms of the item collections: an ordinal gives
// answer(index); a one-dimensional array an array 0..n-1 of `listElementType` with the
// answers of its elements; a two-dimensional array with first (0,0) and last (1,0) a
// VT_VARIANT array 0..last-first with the answers of first..last; anything else
// `otherwise`.
Variant AnswerIndexForms(const Variant &index,
                         TVarType listElementType,
                         TElementFailure listFailure,
                         const TIndexAnswer &answer,
                         const Variant &otherwise = Variant());

// The value as text, or nothing when it cannot be converted.
std::optional<WideString> TextOf(const Variant &value);

} // namespace kelvara
