#pragma once

#include "foundation/ChunkIdentifiers.h"

#include <cstdint>

namespace kelvara {

// The chunk identifiers that more than one part of the signal graph reads or writes: the
// class and connection records of a signal, and the fields of a stored output, which its
// source writes and the blocks and the stored-data loader read back.
inline constexpr TFourChars SignalChunkClassID = TFourChars::FromText("CLID");
inline constexpr TFourChars SignalChunkConnections = TFourChars::FromText("CLST");
inline constexpr TFourChars SignalChunkOutputIndex = TFourChars::FromText("OUT#");

inline constexpr TFourChars SourceChunkUnit = TFourChars::FromText("UNIT");
inline constexpr TFourChars SourceChunkBounds = TFourChars::FromText("BNDS");
inline constexpr TFourChars SourceChunkDataType = TFourChars::FromText("DATY");
inline constexpr TFourChars SourceChunkDomain = TFourChars::FromText("DOMN");
inline constexpr TFourChars SourceChunkDataSize = TFourChars::FromText("DASI");
inline constexpr TFourChars SourceChunkPreSamples = TFourChars::FromText("PRSA");
inline constexpr TFourChars SourceChunkStartValue = TFourChars::FromText("SVAL");
inline constexpr TFourChars SourceChunkColor = TFourChars::FromText("COLR");
inline constexpr TFourChars SourceChunkResolution = TFourChars::FromText("RESO");
inline constexpr TFourChars SourceChunkFormat = TFourChars::FromText("FMT ");
inline constexpr TFourChars SourceChunkData = TFourChars::FromText("DATA");
inline constexpr TFourChars SourceChunkTime = TFourChars::FromText("TIME");

// The text of the unit an output has when nothing else gives one: the volt.
inline constexpr std::uint32_t SourceTextDefaultUnit = 0x1000A4;

} // namespace kelvara
