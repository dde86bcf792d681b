#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TOwned.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"
#include "signals/ISink.h"
#include "signals/ISource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

class IInstrument;
class IMIMO;
class ISinkContainer;
class TMemIniFile;
class TParamStrings;

// What kind of file a name stands for; missing or unreadable files are of no kind.
// A settings file of the older Dorvik software: .SET or .GEG, or .DAT beside a .GEG file of
// the same name.
bool IsDorvikSettingsFile(const WideString &fileName);
bool IsSeriesIndexFile(const WideString &fileName);
// A chunk file with the object-file extension whose root form is a signal object or an
// object group.
bool IsObjectFile(const WideString &fileName);
bool IsDesktopFile(const WideString &fileName);
bool IsInstrumentSettingsFile(const WideString &fileName);
bool IsLoadableFile(const WideString &fileName);
// A file that begins as a chunk file of a loadable form, or an encrypted one, but whose first
// chunk runs past the file's end, so that no chunk of it can be read: a damaged or incomplete
// file (IsDamagedIFFFile over the loader's forms).
bool IsDamagedChunkFile(const WideString &fileName) noexcept;

// The chunk file opened for reading, others allowed to read but not to write; nil when it does
// not open, whatever the reason.
TOwned<TIFFStream> OpenIFFFileToRead(const WideString &fileName) noexcept;

// The file a command-line value names: the name itself when that file exists; without an
// extension the name with the settings-file extension, else that name in the program's
// folder; empty when the last candidate does not exist either.
WideString ResolveSwitchFileName(const WideString &name, const WideString &programFolder);

// A document (manual, quick reference) whose file name is the text aTextID: the file in the
// program's folder named by the interface language's text, else by the English one; empty
// when neither exists.
WideString GetDocumentFileName(std::uint32_t aTextID, const WideString &programFolder);
// The reason for a failed shell open of that code (32 or less); empty for other codes.
WideString ShellExecuteErrorText(std::int32_t code);
// The message for a document that does not exist: the quoted name, a blank and text
// 0x100161.
WideString DocumentMissingText(const WideString &fileName);

// Saves the objects: one object as its own form, several in a new object-group form ("OBGP")
// with, when asked and when any exists, the connections between them. True only when the
// one object's save answered so.
bool SaveSignalsToIFF(const std::vector<TComPtr<ISignal>> &aObjects,
                      TIFFStream *aIFF,
                      PChunkItem &aChunk,
                      bool &bFirst,
                      std::uint32_t dwOptions,
                      bool bWithConnections);
// Creates the objects of the signal forms directly inside aChunk, connects them as its
// connection list says and appends them to aObjects. Answers 0, or the left-out answer
// (FileLoadRules.h) for objects that could not be made (forms of a type that an object group
// does not hold among them, IsLoadedFormPart) and connections that could not be made (also
// when the connection list was not read whole).
[[nodiscard]] std::int32_t LoadObjectGroupFromIFF(std::vector<TComPtr<ISignal>> &aObjects,
                                                  TIFFStream *aIFF,
                                                  PChunkItem aChunk,
                                                  std::uint32_t dwOptions);

// The first sink of the source at nIndex or later that supports the interface aIID; nIndex
// becomes its position. Nil when none.
TComPtr<IInterface> FindNextSink(ISource *aSource, std::int32_t &nIndex, const TGUID &aIID);
template <class I>
TComPtr<I> FindNextSink(ISource *aSource, std::int32_t &nIndex)
{
    return Query<I>(FindNextSink(aSource, nIndex, I::IID).Get());
}
// The same over the sources of a multi-source event sink.
template <class I>
TComPtr<I> FindNextSource(const TBaseMultiSink &aSink, std::int32_t &nIndex)
{
    for (; nIndex < aSink.SourceCount(); ++nIndex) {
        if (TComPtr<I> found = Query<I>(aSink.Source(nIndex))) {
            return found;
        }
    }
    return nullptr;
}
// The main toolbars in the order of their keys in [Main toolbars].
inline constexpr std::array<std::u16string_view, 6> MainToolbarKeys{
    u"Main menu", u"File", u"View", u"Quick functions", u"Tools", u"Generators"};

// The main toolbars' visibility before a measurement template changed it, per toolbar:
// 0 nothing to restore, 1 it was hidden, 2 it was shown.
using TTemplateLimitsBackup = std::array<std::uint8_t, MainToolbarKeys.size()>;
using TToolbarVisibleGet = std::function<bool(std::size_t)>;
using TToolbarVisibleSet = std::function<void(std::size_t, bool)>;
// Shows or hides every toolbar the template's [Main toolbars] names, keeping its previous
// visibility in aBackup; the others get 0 there.
void ApplyTemplateToolbars(const TMemIniFile &aTemplate,
                           TTemplateLimitsBackup &aBackup,
                           const TToolbarVisibleGet &aVisible,
                           const TToolbarVisibleSet &aSetVisible);
// Gives every toolbar with a backup its previous visibility and clears the backup.
void RestoreTemplateToolbars(TTemplateLimitsBackup &aBackup, const TToolbarVisibleSet &aSetVisible);

// A line of the graph (a sink of its container) has exactly one source, and it is aSource.
bool AnyLineShowsSource(ISinkContainer *aGraphLines, ISource *aSource);

// What a quick function of the mathematics kind makes: a block of the class that answers
// BlockIID with that operation mask. Quick functions of other kinds have a null BlockIID.
struct TQuickMathFunction
{
    TGUID BlockIID{};
    std::uint32_t OperationMask = 0;
};
// The block of quick function nQuickFunction (an index of aTable) that already works on the
// instrument's first two channels: a sink of channel 1 with exactly two sources, the second
// being channel 2, that is a mathematics block with the function's operation mask. Nil when
// none, and for an index outside the table or of another kind.
TComPtr<IMIMO> FindMathBlock(IInstrument *aInstrument,
                             std::span<const TQuickMathFunction> aTable,
                             std::int32_t nQuickFunction);

// The desktop the command line names, deleted from it with its switch: the value of the
// switch d, else the first value of an l switch that is a desktop file. Values are resolved
// as ResolveSwitchFileName does; empty when there is none.
WideString FindDesktopSwitch(TParamStrings &aParams, const WideString &programFolder);

} // namespace kelvara
