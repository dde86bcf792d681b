#pragma once

#include "files/FileNameOptions.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/TOwned.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TStream.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace kelvara {

class IInstrument;
class TInstrumentRef;
class TObject;

// Numbered or time-stamped files from one base name: base + a six-digit counter
// (fnoNumber) + "_" + a time stamp of now (fnoDateTime) + the extension. At most
// MaxFileCount files; a name already in use gets "_1", "_2", ... before the extension
// unless the user agreed to replace the files of the base name (SetReplaceAgreed). Main thread.
class TAutoDisk
{
public:
    static constexpr std::uint32_t MaxFileCount = 1000000;
    static constexpr std::int32_t FileNumberDigitCount = 6;

    // `fileName`: the base name with the extension the files get.
    explicit TAutoDisk(const WideString &fileName);
    virtual ~TAutoDisk();
    TAutoDisk(const TAutoDisk &) = delete;
    TAutoDisk &operator=(const TAutoDisk &) = delete;

    // Creates the next file (replacing an agreed one) and answers it open for writing;
    // raises when it cannot be made. OnNewFile fires before the counter moves on.
    std::unique_ptr<TStream> CreateNextFile();

    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    TFileNameOptions FileNameOptions() const noexcept { return FFileNameOptions; }
    // A set without fnoDateTime gets fnoNumber.
    void SetFileNameOptions(TFileNameOptions value);
    // The user agreed to replace the files of the base name that exist now (true), or that
    // agreement is withdrawn (false). Each of those files is replaced once at most.
    void SetReplaceAgreed(bool value);

    // Number of the next file.
    std::uint32_t Counter() const noexcept { return FCounter; }
    const WideString &FileName() const noexcept { return FFileName; }
    const WideString &Extension() const noexcept { return FExtension; }
    const WideString &LastFileName() const noexcept { return FLastFileName; }

    std::function<void()> OnNewFile;
    std::function<void()> OnCaptionChanged;

protected:
    WideString FFileName;
    WideString FExtension;
    std::uint32_t FCounter = 0;
    WideString FLastFileName;
    // The name CreateNextFile tried last, also when it failed.
    WideString FAttemptedFileName;
    WideString FCaption;
    TFileNameOptions FFileNameOptions{TFileNameOption::fnoNumber};
    // The files the user agreed to replace that were not replaced yet.
    std::set<WideString> FReplaceableFiles;
};

// Saves one instrument into the next file each time it completes a measurement (bit 63 of
// its current instrument settings' change report): a chunk file holding the instrument's
// own container with its settings and the measurement just made. The saving ends itself
// after the last number, when a file cannot be made or written (one message names the file
// and the reason; the incomplete file is removed) and when the instrument ends; OnEnded
// tells the owner, who then frees the saver.
class TInstrumentAutoDisk : public TAutoDisk
{
public:
    TInstrumentAutoDisk(const WideString &fileName, IInstrument *instrument);
    ~TInstrumentAutoDisk() override;

    // Nil once the instrument has ended.
    TComPtr<IInstrument> GetInstrument() const;
    bool Ended() const noexcept { return FEnded; }

    std::function<void()> OnEnded;

private:
    void InstrumentSettingsChanged(IInterface *sender, TSettingMask settings);
    void InstrumentHiding(TObject *sender);
    void SaveMeasurement();
    void Detach() noexcept;
    void End();

    TOwned<TInstrumentRef> FInstrumentRef;
    TComPtr<IInterface> FSettings;
    bool FEnded = false;
};

} // namespace kelvara
