#pragma once

#include "files/import/DorvikSetFile.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IInstrument;
class TDXGraph;

// Rebuilds the screen of the older Dorvik software from one of its files on an open
// instrument: fileName names a setting file (".SET", ".GEG": settings only) or a data file,
// whose ".GEG" gives the settings and whose ".DAT" the data. The instrument's current and
// next settings (acquisition, trigger, channels) are written; with a graph, the graph is
// cleared and gets processing blocks for the unit conversion, averaging, channel arithmetic,
// transient recording or spectrum (they join the active signals and stay), lines, reference
// lines, comments and cursors; a voltmeter file makes a meter. The data of a data file is
// loaded into the channels (or the transient recorder's collectors) and references.
//
// Answers 0, with DorvikImportMeasuring when the old instrument was measuring (the caller
// starts the instrument by its own setting then); DorvikImportNotCompatible ("File not
// compatible", nothing changed) or DorvikImportNoChannels ("No channels in file?"). Each
// such error is added to `messages` (when given) as "Error: " and its text. Any other
// failure (the instrument's settings, a missing or damaged data file) ends the import
// with every held change released and passes on. The comment boxes are measured by
// `measurer`, by default in an 8-point sans serif font. Main thread; the instrument is
// stopped by the caller.
[[nodiscard]] std::uint32_t ImportDorvikSetFile(IInstrument *instrument,
                                                const WideString &fileName,
                                                std::vector<WideString> *messages,
                                                TDXGraph *graph,
                                                const TDorvikTextMeasurer *measurer = nullptr);

} // namespace kelvara
