#pragma once

#include "files/TMATStream.h"
#include "foundation/IJXObject.h"
#include "foundation/UIEnumerations.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <span>
#include <string>
#include <vector>

namespace kelvara {

class ISource;

// The pieces MAT files describe sources with, shared by the export and the stream format.
// Matrices inside structs and cells are nameless; each helper adds its matrix after
// `previous` (the field-name element or the previous field) and answers it.

// "Name", "DateTime", "RangeMin", "RangeMax", then "SampleFrequency", "PreSampleCount" (time
// domain) or "BinsPerHz" (frequency domain), "StartValue", "Unit", "Data".
std::vector<std::string> MATSourceFieldNames(TDomain domain);
// Both domains' fields, for a container mixing them; fields that do not apply stay empty.
std::vector<std::string> MATMixedSourceFieldNames();

// mrDouble when a source's resolution is above 32 bits.
TMatResolution MATResolutionOf(std::span<ISource *const> sources);

// The raw pointers of a list of held sources.
std::vector<ISource *> MATRawSources(const std::vector<TComPtr<ISource>> &sources);
// The last child of a matrix: the field-name element of a struct just made, or the data
// element of a matrix.
PMATItem MATLastChild(PMATItem matrix);

// The display name of an object with name flags (empty when it has none).
WideString MATObjectName(IInterface *object, TNameFlags options);
inline constexpr TNameFlags MATSourceNameOptions{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort};
inline constexpr TNameFlags MATContainerNameOptions{
    TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort, TNameFlag::nfNoPrefix};
// A source's time stamp as a serial date number of numerics tools.
double MATDateNumber(double dateTime) noexcept;

// char 1 x L of UTF-16 code units.
PMATItem AddMATChars(TMATStream &writer, const WideString &text, PMATItem previous);
// double 1 x C; an empty list gives an empty 0 x 0 matrix.
PMATItem AddMATDoubles(TMATStream &writer, std::span<const double> values, PMATItem previous);
PMATItem AddMATUInt32(TMATStream &writer, std::uint32_t value, PMATItem previous);
// cell 1 x C of char matrices.
PMATItem
AddMATCharCell(TMATStream &writer, const std::vector<WideString> &texts, PMATItem previous);

// The display names and the stored unit texts of the sources.
std::vector<WideString> MATSourceNames(std::span<ISource *const> sources);
std::vector<WideString> MATSourceUnits(std::span<ISource *const> sources);
// "DateTime", "RangeMin", "RangeMax" (1 x C, one value per source), "SampleFrequency" and
// "PreSampleCount" or "BinsPerHz", "StartValue": the fields between the names and the unit
// of a variable describing sources of one timing, the scalars from the first source.
PMATItem
AddMATTimingFields(TMATStream &writer, std::span<ISource *const> sources, PMATItem previous);

// Writes `count` samples of the source from the stream's position in the precision:
// unchanged when the source holds that type, else converted in pieces of 8192.
void WriteMATSamples(TStream &stream,
                     ISource &source,
                     std::int64_t count,
                     TMatResolution resolution);

// The bytes of `count` samples, refused with EMATException when a MAT element cannot hold
// them (2^32 - 1 bytes less room for the fields around them).
std::uint32_t MATDataBytes(std::int64_t count, TMatResolution resolution);
void CheckMATElementBytes(std::int64_t bytes);

} // namespace kelvara
