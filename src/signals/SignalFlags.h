#pragma once

#include <cstdint>

namespace kelvara {

// Change flags of signals: 32 bits, ORed together while changes are held.
inline constexpr std::uint32_t ChangeOutputRange = 0x00000001;
inline constexpr std::uint32_t ChangeSampleFrequency = 0x00000002;
inline constexpr std::uint32_t ChangeDataSize = 0x00000004;
inline constexpr std::uint32_t ChangePreSamples = 0x00000008;
inline constexpr std::uint32_t ChangeUnit = 0x00000010;
inline constexpr std::uint32_t ChangeBinsPerHz = 0x00000020;
inline constexpr std::uint32_t ChangeStartValue = 0x00000040;
inline constexpr std::uint32_t ChangeResolution = 0x00000080;
inline constexpr std::uint32_t ChangeOutputList = 0x04000000;
inline constexpr std::uint32_t ChangeColor = 0x08000000;
// The name or alias, or the set of sources that a sink's composed name shows.
inline constexpr std::uint32_t ChangeName = 0x10000000;
inline constexpr std::uint32_t ChangeStreamEnds = 0x20000000;
inline constexpr std::uint32_t ChangeStreamContinues = 0x40000000;
inline constexpr std::uint32_t ChangeNewData = 0x80000000;
// Every bit below the four top bits: a sink pretends after loading that each source
// changed in every property.
inline constexpr std::uint32_t ChangeAllProperties = 0x0FFFFFFF;
// Every flag but "stream continues": what a newly connected input is taken to report.
inline constexpr std::uint32_t ChangeAllButStreamContinues = ~ChangeStreamContinues;
// Every flag but "new data": every property of a newly connected input, without its data.
inline constexpr std::uint32_t ChangeAllButNewData = ~ChangeNewData;

// Results of connecting a source and a sink, from either side.
inline constexpr std::int32_t ConnectDone = 0; // also: nothing to do
inline constexpr std::int32_t ConnectMaxReached = 1;
inline constexpr std::int32_t ConnectNoPartner = 2;
inline constexpr std::int32_t ConnectNotCompatible = 3;

// Load and save options of signal objects, passed down the chunk tree.
inline constexpr std::uint32_t LoadSaveWithoutData = 0x1000;
// Every input of the object lies inside the saved container.
inline constexpr std::uint32_t LoadSaveInputsInside = 0x2000;
// A source neither writes nor reads its own description and samples.
inline constexpr std::uint32_t LoadSaveWithoutDescription = 0x8000;
// Loading asks the user for the values that depend on the measured object (a setup file for
// such measurements is named so).
inline constexpr std::uint32_t LoadSaveAskMass = 0x08000000;
// Result bit of loading and saving: no sample data was loaded or saved.
inline constexpr std::uint32_t LoadSaveResultNoData = 0x1000;

} // namespace kelvara
