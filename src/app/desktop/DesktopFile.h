#pragma once

#include "chunkfiles/TIFFStream.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/com/IInterface.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class ISinkContainer;
class TActiveSignals;
class TMultiLanguageStreamIFF;
class TMultiLanguageTextIFF;

inline constexpr TFourChars kDesktopFormID = TFourChars::FromText("DESK");
// The desktop saved at every program end in the automatic-files folder.
inline constexpr char16_t kAutoSavedDesktopName[] = u"AutoSaved.jxs";
// Added to the options of signal and graph forms: the object is saved as part of a desktop.
inline constexpr std::uint32_t kDesktopObjectOption = 0x2000;

// The descriptive information a desktop file carries besides the setup. The program never
// edits it: it is read when a desktop loads and written back unchanged when it is saved.
struct TDesktopFileInfoEx
{
    TDesktopFileInfoEx();
    ~TDesktopFileInfoEx();
    TDesktopFileInfoEx(TDesktopFileInfoEx &&) noexcept;
    TDesktopFileInfoEx &operator=(TDesktopFileInfoEx &&) noexcept;

    std::unique_ptr<TMultiLanguageTextIFF> Title;
    std::unique_ptr<TMultiLanguageTextIFF> Label_;
    std::unique_ptr<TMultiLanguageTextIFF> Description;
    std::unique_ptr<TMultiLanguageTextIFF> URL;
    std::unique_ptr<TMultiLanguageStreamIFF> Image;
    bool bDiffInputsRequired = false;
    // The template ini text.
    AnsiString sINI;
    bool bAskLoadIDX = false;

    // Frees the texts and the picture and clears bAskLoadIDX.
    void Clear() noexcept;
};

// The graph area as the desktop writer and loader see it: its layout and its graphs in view
// order. The view implements it; graphs are addressed by their position in the view.
class IDesktopGraphArea
{
public:
    virtual void SaveLayout(TIFFStream *aIFF, PChunkItem &aChunk, bool &bParentChunk) = 0;
    virtual std::int32_t GetGraphCount() = 0;
    virtual void SaveGraph(std::int32_t nIndex,
                           TIFFStream *aIFF,
                           PChunkItem &aChunk,
                           bool &bParentChunk,
                           std::uint32_t dwOptions) = 0;
    virtual TComPtr<ISinkContainer> GetSinkContainer(std::int32_t nIndex) = 0;

    // Frees every graph but the first and clears and resets the first, so that the view
    // holds exactly one empty docked graph.
    virtual void Reset() = 0;
    // Frees every graph, last first.
    virtual void FreeAllGraphs() = 0;
    // Rebuilds the layout controls from a "VWLO" form.
    virtual void LoadLayout(TIFFStream *aIFF, PChunkItem aForm) = 0;
    // A new graph placed by the layout fields of a "GRPH" form: in the layout control its
    // parent identifier names, else in a floating window of its own.
    virtual void CreateGraphFromLayout(TIFFStream *aIFF, PChunkItem aForm) = 0;
    virtual void AfterLayoutLoaded() = 0;
    virtual void FreeGraph(std::int32_t nIndex) = 0;
    virtual bool GraphMayLeaveView(std::int32_t nIndex) = 0;
    // A new empty graph docked beside the others.
    virtual void CreateEmptyGraph() = 0;
    // A new graph in a floating window of its own at aBounds.
    virtual void CreateFloatingGraph(const TRect &aBounds) = 0;
    virtual void MoveGraphToOwnForm(std::int32_t nIndex, const TRect &aBounds) = 0;
    // Empties the graph (its lines go) and lets it load itself from its "GRPH" form; false
    // when some of the graph's objects could not be made and were left out.
    virtual void ClearGraph(std::int32_t nIndex) = 0;
    virtual bool
    LoadGraph(std::int32_t nIndex, TIFFStream *aIFF, PChunkItem aForm, std::uint32_t dwOptions) = 0;

protected:
    ~IDesktopGraphArea() = default;
};

// Everything a desktop save writes, gathered by the main window.
struct TDesktopContent
{
    // The object-tree side panel is shown (not minimised).
    bool bPanelShown = true;
    // Open oscilloscopes in device-list order.
    std::vector<TComPtr<IInstrument>> Oscilloscopes;
    // Open generators; those that cannot save themselves are skipped.
    std::vector<TComPtr<IInterface>> Generators;
    TActiveSignals *Signals = nullptr;
    IDesktopGraphArea *GraphArea = nullptr;
};

// Writes the setup into a DESK form: with bCreateForm first appends a new DESK form inside
// aChunk, makes it aChunk and clears the flag. Then "TREE", one form per oscilloscope,
// generator, active signal, the view layout, one form per graph and the connections between
// them ("CLST", left out when nothing is connected). The connections name objects by one
// numbering: oscilloscopes, then active signals, then the graphs' sink containers, which is
// also the order of their forms. Answers 0.
std::int32_t SaveDesktopToIFF(TIFFStream *aIFF,
                              PChunkItem &aChunk,
                              bool &bCreateForm,
                              std::uint32_t dwOptions,
                              const TDesktopContent &aContent);

// The first (group, type) form among the siblings after aChunk, else a new form of that pair
// appended inside aChunk.
PChunkItem
FindOrAddFormBelow(TIFFStream *aIFF, PChunkItem aChunk, TFourChars groupID, TFourChars typeID);

// Writes the descriptive forms and fields of aInfo into the DESK form.
void WriteDesktopFileInfo(TIFFStream *aIFF, PChunkItem aDesk, const TDesktopFileInfoEx &aInfo);
// Replaces aInfo by what the DESK form holds.
void ReadDesktopFileInfo(TIFFStream *aIFF, PChunkItem aDesk, TDesktopFileInfoEx &aInfo);

// The fields of a DESK form that the main window applies after loading it.
struct TDesktopFields
{
    WideString Description;        // "DESC"
    std::uint32_t SaveOptions = 0; // "SAVO"
    AnsiString TemplateIni;        // "TINI"
};
// Reads the fields of the DESK form aDesk; missing ones stay empty or 0.
TDesktopFields ReadDesktopFields(TIFFStream *aIFF, PChunkItem aDesk);

// Writes a complete desktop file: the setup, the description ("DESC", left out when empty),
// the options ("SAVO", left out when 0) and aInfo. The file is written beside the target and
// renamed over it when complete, so on any failure the old file stays as it was and no
// partial file remains; aInfo then is unchanged too. On success aInfo is re-read from what
// was written. A file that cannot be created raises EFCreateError naming the expanded file
// and the system's reason (FileNotCreatedError).
void SaveDesktopFile(const WideString &fileName,
                     const WideString &description,
                     std::uint32_t dwSaveOptions,
                     const TDesktopContent &aContent,
                     TDesktopFileInfoEx &aInfo);

// The window's caption for the current desktop: the software name alone without a file or
// with bProductOnly; else the software name, " - " and the title when one is given, else the
// file name (of a hidden file only its name, without folder).
WideString DesktopCaption(const WideString &softwareName,
                          const WideString &fileName,
                          bool bIsHiddenFile,
                          bool bProductOnly,
                          const WideString &title);

} // namespace kelvara
