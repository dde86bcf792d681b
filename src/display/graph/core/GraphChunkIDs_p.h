#pragma once

// The chunk codes that several parts of a saved graph use alike.

#include "foundation/ChunkIdentifiers.h"

#include <cstdint>

namespace kelvara::graph_chunks {

inline constexpr TFourChars BoundsID = TFourChars::FromText("RECT");
inline constexpr TFourChars ClassID = TFourChars::FromText("CLID");
inline constexpr TFourChars DomainID = TFourChars::FromText("DOMN");
// The measurement codes of a value collection or cursor window; a graph's line list.
inline constexpr TFourChars MeasurementsID = TFourChars::FromText("DWAR");
inline constexpr TFourChars CommentGroupTypeID = TFourChars::FromText("COMM");
inline constexpr TFourChars WindowGroupTypeID = TFourChars::FromText("CUWI");
inline constexpr TFourChars TextGroupTypeID = TFourChars::FromText("MLTX");
// More measurement codes than members only repeat members; the rest of a longer field is
// not read.
inline constexpr std::uint32_t MaxLoadedCodes = 4096;

} // namespace kelvara::graph_chunks
