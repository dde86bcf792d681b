/*
 * Keeps what the open dialog needs for each object kind and decides which files and chunks may be
 * picked there. The single instance is built on first use, when it composes the filter text and
 * reads the last filter index from the settings file. Freeing it runs the destructor, which writes
 * the index back, so the free call has to come while the settings file can still be used.
 */
#include "files/objects/TApplicationFiles.h"

#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TOnDemandInstance.h"
#include "common/AppIni.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

namespace {

constexpr std::u16string_view OpenDialogSection = u"Open dialog";
constexpr std::u16string_view GeneratorFileTypeKey = u"Last generator window file type";

TOnDemandInstance<TApplicationFiles> GApplicationFiles;

// Builds "label | pattern" entries joined by "|". If the two extension texts were "abc" and "xyz",
// the last entry would end in "(*.abc, *.xyz, *.wav, *.DAT) | *.abc;*.xyz;*.wav;*.DAT". The order
// matters, because the remembered filter index refers to positions in this list.
WideString GeneratorOpenFilter()
{
    const WideString settings = UITexts.GetItem(0x100009);
    const WideString objects = UITexts.GetItem(0x100251);
    const WideString entries[] = {
        FileFilterAll,
        FileFilterA,
        FileFilterB,
        u"WAVE audio files (*.wav) | *.wav",
        u"Dorvik data files (*.DAT) | *.DAT",
        UITexts.GetItem(0x10021E) + u" (*." + settings + u", *." + objects + u", *.wav, *.DAT) | *."
            + settings + u";*." + objects + u";*.wav;*.DAT",
    };
    WideString filter;
    for (const WideString &entry : entries) {
        filter += (filter.empty() ? u"" : u"|") + entry;
    }
    return filter;
}

} // namespace

TApplicationFiles::TApplicationFiles()
{
    TObjectDialogInfo &generator =
        FObjectFileInfo[static_cast<std::size_t>(TObjectType::otFunctionGenerator)];
    generator.wsOpenDialogFilter = GeneratorOpenFilter();
    {
        TAppIniUse use;
        generator.nOpenDialogFilterIndex =
            use.Ini().ReadInteger(OpenDialogSection, GeneratorFileTypeKey, 0);
    }
    const TFourChars riff = TFourChars::FromText("RIFF");
    // Read in twos as group and type: RIFF with "AWG ", RIFF with "SRC ", RIFF with "WAVE". An
    // addition must keep the pairs complete.
    generator.cidarIFFSelectionFilters = {riff,
                                          TFourChars::FromText("AWG "),
                                          riff,
                                          TFourChars::FromText("SRC "),
                                          riff,
                                          TFourChars::FromText("WAVE")};
}

TApplicationFiles::~TApplicationFiles()
{
    const std::int32_t index =
        FObjectFileInfo[static_cast<std::size_t>(TObjectType::otFunctionGenerator)]
            .nOpenDialogFilterIndex;
    // 0 is also the default the constructor reads when the key is absent, so it is not written.
    if (index == 0) {
        return;
    }
    try {
        TAppIniUse use;
        use.Ini().WriteInteger(OpenDialogSection, GeneratorFileTypeKey, index);
        use.Ini().UpdateFile();
    } catch (...) {
        // A settings file that cannot be written costs the remembered file type only.
    }
}

void TApplicationFiles::ApproveFile(const WideString &fileName, bool &approved) const
{
    approved = FCurrentType == TObjectType::otFunctionGenerator && HasDorvikDataExtension(fileName);
}

void TApplicationFiles::GetChunkSelectable(TIFFStream *iff,
                                           PChunkItem chunk,
                                           bool &selectable) const
{
    if (FCurrentType != TObjectType::otFunctionGenerator) {
        selectable = false;
        return;
    }
    // Without a stream or a chunk the answer stays true; only a "SRC " form is looked into.
    selectable = true;
    if (iff && chunk && chunk->sID == TFourChars::FromText("RIFF")
        && chunk->sTypeID == TFourChars::FromText("SRC ")) {
        selectable = iff->FindChunkIn(chunk, TFourChars::FromText("FMT "), 0)
                     && iff->FindChunkIn(chunk, TFourChars::FromText("DATA"), 0);
    }
}

TApplicationFiles &ApplicationFiles()
{
    return GApplicationFiles.Get();
}

void FreeApplicationFiles() noexcept
{
    GApplicationFiles.Free();
}

bool HasDorvikDataExtension(const WideString &fileName)
{
    // Keeps size() - 4 from wrapping around to a huge unsigned offset for short names.
    if (fileName.size() < 4) {
        return false;
    }
    return SameTextAscii(std::u16string_view(fileName).substr(fileName.size() - 4), u".DAT");
}

} // namespace kelvara
