#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

// How Cat treats a caller's buffer that is too short for the joined elements.
inline constexpr std::uint8_t CatModeCut = 0;      // keep the buffer, leave out what does not fit
inline constexpr std::uint8_t CatModeNil = 1;      // no result
inline constexpr std::uint8_t CatModeNewArray = 2; // drop the buffer, make a new array

// a's elements from index nFrom followed by b's elements up to index nTo, at indices nFrom ..
// nFrom + total - 1 (b's own indices do not matter). With only one of them taking part, a
// slice of it. Arrays of other element types are joined only when both are integer index or
// both integer section arrays (32-bit members widened with their signs). Nil when the arrays
// cannot be joined, the total does not fit 32 bits or the buffer rules forbid it.
//
// buffer: an array whose start may already hold a's elements (a a slice at its start); then
// only b's elements are written behind them and the result is a slice of the buffer. Without
// a buffer and with nCapacity above the total, a new buffer of nCapacity elements is made and
// handed back; with nCapacity neither above nor equal to the total, only mode CatModeNewArray
// gives a result. A CatModeCut buffer must hold at least a's part, else the result is nil.
TComPtr<IArrayNew> Cat(IArrayNew *a,
                       IArrayNew *b,
                       TComPtr<IArrayNew> &buffer,
                       std::uint8_t mode,
                       std::int32_t nCapacity,
                       std::int64_t nFrom,
                       std::int64_t nTo);
// Cat without buffer, mode CatModeNewArray, capacity -1.
TComPtr<IArrayNew> CatArrays(IArrayNew *a, IArrayNew *b, std::int64_t nFrom, std::int64_t nTo);

// a followed by b: a's kind and fields over the joined arrays (b's indices do not matter), ending
// the stream when b does. Two one-section data give data on the section from a's first to b's
// last position. The other one when either is nil; nil when the arrays cannot be joined or a
// is a scaled view.
TComPtr<IJXData> CatData(IJXData *a, IJXData *b);
// Two plain sections of the very same base where b begins right after a ends: one section over
// both with both's flags and a's time stamp. Otherwise CatData when both have arrays, nil when
// one has none; the other one when either is nil.
TComPtr<IJXData> JoinAdjacentSections(IJXData *a, IJXData *b);

// True when a value of data lies outside [min, max]; a scaled view's limits are carried to
// its plain units. Raises Exception "IsSomeOutOfRange only supports explicit numeric data."
// for nil (or a view without plain data) and "IsSomeOutOfRange only supports numeric data."
// for data without an array of vtInt8 .. vtFloat64; EInvalidOp for a NaN limit or value.
bool IsSomeOutOfRange(IJXData *data, double min, double max);
bool IsAllInRange(IJXData *data, double min, double max);

} // namespace kelvara
