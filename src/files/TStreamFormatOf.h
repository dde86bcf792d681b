#pragma once

#include "files/FormatOptionViews.h"
#include "files/TCustomStreamFormat.h"

#include <string>
#include <utility>
#include <vector>

namespace kelvara {

// What the stream formats share: one state record TFile per source (entry 0 also stands for
// all sources together), made by SourceAdded and dropped by SourceRemoved, and the name and
// file type that TFormat's statics give. The records go before the streams the base closes,
// so a record may hold a writer on its stream. A record's `Open` tells whether its file is
// open; a record without a `ChunkOpen` flag has one chunk per file, open while the file is.
// Main thread.
template <class TFormat, class TFile>
class TStreamFormatOf : public TCustomStreamFormat
{
public:
    using TCustomStreamFormat::TCustomStreamFormat;

    WideString Format() const override { return TFormat::FormatName(); }
    std::int32_t GetFileTypeID() const override { return TFormat::FileTypeID(); }
    void SourceAdded(std::int32_t /*nIndex*/) override { FFiles.emplace_back(); }
    void SourceRemoved(std::int32_t nIndex) override
    {
        TCustomStreamFormat::SourceRemoved(nIndex);
        if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < FFiles.size()) {
            FFiles.erase(FFiles.begin() + nIndex);
        }
    }
    // Drops the record of an open file and closes its stream.
    void CloseFile(std::int32_t nIndex) override
    {
        if (TFile *file = FileOf(nIndex); file != nullptr && file->Open) {
            *file = {};
            CloseStream(nIndex);
        }
    }
    bool IsFileOpen(std::int32_t nIndex) override
    {
        const TFile *file = FileOf(nIndex);
        return file != nullptr && file->Open;
    }
    bool IsChunkOpen(std::int32_t nIndex) override
    {
        const TFile *file = FileOf(nIndex);
        if constexpr (requires { file->ChunkOpen; }) {
            return file != nullptr && file->ChunkOpen;
        } else {
            return file != nullptr && file->Open;
        }
    }

protected:
    // The record of an index; nullptr for an index without one.
    TFile *FileOf(std::int32_t nIndex) noexcept
    {
        const std::size_t entry = Entry(nIndex);
        return entry < FFiles.size() ? &FFiles[entry] : nullptr;
    }

    std::vector<TFile> FFiles;
};

// A stream format with an options panel of class `frameClass` in the disk writer's control
// window: the panel shows ShownOptions() when it opens and, closed with its options taken,
// hands the chosen ones to UseOptions.
template <class TFormat, class TFile, class TOptions>
class TStreamFormatWithPanel : public TStreamFormatOf<TFormat, TFile>
{
public:
    TStreamFormatWithPanel(TSinkDiskWriter &diskWriter, std::string frameClass)
        : TStreamFormatOf<TFormat, TFile>(diskWriter)
        , FOptionFrame(std::move(frameClass))
    {}
    ~TStreamFormatWithPanel() override { FOptionFrame.Free(); }

    TStreamFormatOptionFrame *OptionFrame() override { return FOptionFrame.Frame(); }
    void InitializeOptionsFrame() override
    {
        if (TFormatOptionsView<TOptions> *view = FOptionFrame.View()) {
            view->ShowOptions(ShownOptions());
        }
    }
    void FinalizeOptionsFrame(bool bUseOptions) override
    {
        if (TFormatOptionsView<TOptions> *view = FOptionFrame.View();
            view != nullptr && bUseOptions) {
            UseOptions(view->ChosenOptions(ShownOptions()));
        }
        FOptionFrame.Free();
    }

protected:
    bool HasOptionsView() const { return FOptionFrame.View() != nullptr; }
    virtual TOptions ShownOptions() const = 0;
    virtual void UseOptions(const TOptions &chosen) = 0;

private:
    TStreamFormatPanel<TOptions> FOptionFrame;
};

// A stream format with a panel whose one chunk is the whole file: opening the chunk writes
// the first block as appending writes every later one (WriteBlock), and a block that fails
// (logged with `blockFailure`) rolls the file back.
template <class TFormat, class TFile, class TOptions>
class TBlockStreamFormat : public TStreamFormatWithPanel<TFormat, TFile, TOptions>
{
public:
    TBlockStreamFormat(TSinkDiskWriter &diskWriter,
                       std::string frameClass,
                       const char *blockFailure)
        : TStreamFormatWithPanel<TFormat, TFile, TOptions>(diskWriter, std::move(frameClass))
        , FBlockFailure(blockFailure)
    {
        this->FMaxChunksPerFile = 1;
    }

    bool OpenChunk(std::int32_t nIndex) override { return AppendToChunk(nIndex); }
    bool AppendToChunk(std::int32_t nIndex) override
    {
        return this->WrittenOrRolledBack(
            nIndex, [&] { return WriteBlock(nIndex); }, FBlockFailure);
    }

protected:
    // Appends the index's current block and commits; false when it cannot.
    virtual bool WriteBlock(std::int32_t nIndex) = 0;

private:
    const char *FBlockFailure;
};

} // namespace kelvara
