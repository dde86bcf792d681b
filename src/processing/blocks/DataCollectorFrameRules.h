#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TMemIniFile;

// What the settings page of the series folder holds: whether the user's folder is used
// instead of the standard one, and the user's folder.
struct TDataCollectorFrameSettings
{
    bool UseUserFolder = false;
    WideString UserFolder;

    friend bool operator==(const TDataCollectorFrameSettings &,
                           const TDataCollectorFrameSettings &) = default;
};

// [DataCollector] "UseUserAutoSavePath" (default false) and "UserAutoSavePath" (default
// empty).
TDataCollectorFrameSettings ReadDataCollectorFrameSettings(const TMemIniFile &ini);
void WriteDataCollectorFrameSettings(TMemIniFile &ini, const TDataCollectorFrameSettings &settings);

// The page's states for the controls as they stand: modified when the radio buttons differ
// from `current`, or the user's folder is chosen and the edit differs from its folder; can
// apply when the page shows other settings than it loaded (`loaded`; the user's folder
// counts only while chosen) and these are sound: the standard folder, or a user's folder
// that is not empty and exists.
struct TDataCollectorFrameStates
{
    bool Modified = false;
    bool CanApply = false;
};
TDataCollectorFrameStates DataCollectorFrameStates(const TDataCollectorFrameSettings &shown,
                                                   const TDataCollectorFrameSettings &current,
                                                   const TDataCollectorFrameSettings &loaded,
                                                   bool folderExists);

} // namespace kelvara
