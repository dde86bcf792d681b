/*
 * Builds flat filter lists in which a group identifier is directly followed by its type, so
 * entries must be pushed two at a time.
 */
#include "ui/settings/FileDialogEntries.h"

namespace kelvara {

TChunkIDArray RiffFormEntries(std::initializer_list<const char *> types)
{
    TChunkIDArray pairs;
    for (const char *type : types) {
        pairs.push_back(TFourChars::FromText("RIFF"));
        pairs.push_back(TFourChars::FromText(type));
    }
    return pairs;
}

TChunkIDArray FileDialogShownEntries()
{
    TChunkIDArray pairs =
        RiffFormEntries({"ENCR", "DESK", "INST", "AWG ", "SRC ", "MIMO", "SINK", "WAVE"});
    for (const char *id : {"fmt ", "DINF"}) {
        pairs.push_back(TFourChars::FromText(id));
        // The default-constructed type only completes the pair.
        pairs.push_back(TFourChars());
    }
    return pairs;
}

} // namespace kelvara
