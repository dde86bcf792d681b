#pragma once

#include "chunkfiles/IVelmorServer.h"
#include "common/AppIni.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TJXIDWideStrings;

// Access to the text server: the start-up load of the text tables and the user's choice of
// the interface language. The language chosen is kept in the settings file ([Language]
// UILanguage, default 1033) and takes effect at the next start; an installer may preset it
// once in "JXServer.INI" ([Languages] Default) beside the resource file. Main thread.

// The folder of the resource file and of the preset: the program's folder, given at
// start-up (tests give their own). Empty: the folder of the running program file.
void SetResourceFolder(WideString folder);
WideString ResourceFolder();

// Answers whether the preset file may be rewritten before trying to; tests replace it
// because permission bits do not stop the superuser. nullptr: just try.
void SetPresetWritableCheck(TFileWritableCheck check);

// The installer's preset: reads [Languages] Default of "JXServer.INI" in the resource
// folder and deletes the key from the file, so it serves one start. True with the value
// when it is 0 or more. `keyRemoved` tells whether the key is gone from the file (false
// when the file could not be rewritten).
bool ReadDefaultLanguage(std::int32_t &lcid, bool &keyRemoved);

// A new text server for the resource folder.
TComPtr<IVelmorServer> OpenResourceServer();

// The language chosen for the interface: the installer's preset when there is one, else
// the settings file's (default 1033). A preset whose key could not be deleted applies only
// while the settings file holds no language of its own, so the user's later choice wins.
std::uint16_t GetUILanguage();
// Writes the language into the settings file and saves it at once.
bool WriteUILanguage(std::uint16_t lcid);

// The language dialog: lists the languages of the resource file (named in English and in
// themselves) with the current choice preselected. Answers the chosen language, 0 when
// nothing was chosen (no server or root group, no dialogs installed, or cancelled). With
// `store` the choice is written to the settings file and the user is told that it takes
// effect at the next start.
std::uint16_t SelectUILanguage(bool store);

// Loads the texts of the interface language, each text taken from the most preferred
// language of the language's fallback list that has it and from English last, into
// `uiTexts`, the English texts into `englishTexts` and the languages merged into
// `languages` (1033 last), and sets UILanguage to the first of them. Without fallback
// lists in the resource file English alone is loaded. Raises Exception with the text of
// the failure; the outputs change only on success.
bool LoadTextTables(TJXIDWideStrings &uiTexts,
                    TJXIDWideStrings &englishTexts,
                    std::vector<std::uint16_t> &languages);

} // namespace kelvara
