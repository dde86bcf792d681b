#pragma once

#include "files/templates/TJXFileIndexItem.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

class IInstrument;

// The index of the measurement templates: the template folder's setting files, indexed
// once per run with each folder's and file's information in the data slots, and per
// instrument the part of it whose templates the instrument can run, kept until the
// instrument closes. Templates added to the folder later appear after a restart. Main
// thread, under the main window's progress window.

// The full index, built on first demand; nil when the template folder does not exist (the
// next call tries again). The build is timed as "QuickSetupIndex.Build.Duration".
TComPtr<IJXFileIndexItem> GetTemplateIndex();
// True, with `index`, once the full index is built.
bool GetCachedTemplateIndex(TComPtr<IJXFileIndexItem> &index);
// The templates the instrument can run, checked on a clone of it (nil when none); nil
// without a full index, and then nothing is cached.
TComPtr<IJXFileIndexItem> GetCompatibleTemplateIndex(IInstrument *aInstrument);
// True, with `index` (possibly nil), when the instrument's index is cached; no instrument
// gives true and nil.
bool FindCompatibleTemplateIndex(IInstrument *aInstrument, TComPtr<IJXFileIndexItem> &index);

// Orders a folder's entry names naturally, numbers from high to low when the folder's
// information says so.
void SortTemplateEntries(TJXFileIndexItem &AItem, std::vector<WideString> &wsarItems);
// A folder gets its information and its children the folder's display order (named ones
// first, in that order; the others keep theirs behind); a file gets its information, none
// when it cannot be read.
void AttachTemplateInfo(TJXFileIndexItem &AItem);
// Adds to `target` the templates below `source` that the instrument (a clone: the check
// changes it) can run, folders as copies that keep only what fits; false when nothing fits.
bool FilterTemplateIndex(TJXFileIndexItem &target, IJXFileIndexItem *source, IInstrument *aClone);

// Start-up: closing an instrument drops its cached index from then on.
void RegisterMeasurementTemplates();
// Shutdown, before the device list goes: the handler is removed, the indices freed and the
// browser's remembered selections forgotten.
void FreeMeasurementTemplates() noexcept;

} // namespace kelvara
