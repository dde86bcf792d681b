#pragma once

#include "display/meters/output/TAutoDisk.h"
#include "files/FileNameOptions.h"
#include "signals/TCustomSink.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

class TSinkMessageTarget;

// The progress window of automatic saving: the saver's caption as title, the last file and
// the share of the numbers used, and a Stop button. Made by the window code's factory;
// `onStop` ends the saving (Stop, or the window closed by its frame). NewFile and
// CaptionChanged follow the saver. Destroying the object closes the window.
class IAutoDiskWindow
{
public:
    virtual ~IAutoDiskWindow() = default;
    virtual void NewFile() = 0;
    virtual void CaptionChanged() = 0;
};
using TAutoDiskWindowFactory =
    std::function<std::unique_ptr<IAutoDiskWindow>(const TAutoDisk &saver, std::function<void()> onStop)>;
// Installed by the window code at start-up; without one the saving runs without a window.
void SetAutoDiskWindowFactory(TAutoDiskWindowFactory factory);

// What the window shows: text 0x1000B3 with the name part of the last file, and the
// progress Round(number of that file x 100 / 999999) while OnNewFile runs.
WideString AutoDiskFileText(const TAutoDisk &saver);
std::int32_t AutoDiskProgress(const TAutoDisk &saver) noexcept;

// The base name of automatic saving from a name the user typed (in the file dialog or as
// the property) or a setup stored: the extension of the saved files (`extension`, with its
// dot, in any letter case) is taken off its end as often as it stands there; any other dot
// belongs to the name ("run.2024", "dir.x/run"). One rule for the dialog, the check and
// the load.
WideString AutoDiskBaseFileName(const WideString &typed, const WideString &extension);

// Automatic numbered saving as a sink of the setup: connected to one channel of an
// instrument, it asks for the base file name (checking for files of that name, asking
// before they are replaced), then saves the instrument into the next file after every
// completed measurement and shows the progress window. Every way the saving ends (Stop,
// the window closed, the last number, a failed save, the instrument closing, the channel
// disconnected) removes the sink from the setup; the files written stay. In a run where
// nobody can answer, a name refused (files exist, not to be replaced) leaves the sink
// unconnected with one error line, and the run fails (ReportBaseFileNameNotTaken).
class TSinkAutoDisk : public TCustomSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{24A0D302-D91C-4A8E-9DEF-AE15A9E47240}")

    explicit TSinkAutoDisk(IInterface *controller = nullptr);
    ~TSinkAutoDisk() override;

    bool Compatible(ISource *aSource) override;
    std::int32_t ConnectSource(ISource *aSource) override;
    WideString GetSourceNames(IInterface *aOutput, std::int32_t nDepth, TNameFlags options) const override;

    // Takes a name that differs (ignoring case) once the checks pass; false for the same name.
    // The name is made a base name by AutoDiskBaseFileName.
    bool SetBaseFileNameCheck(const WideString &wsBaseFileName, bool bShowDialog);
    const WideString &GetBaseFileName() const noexcept { return FBaseFileName; }
    TFileNameOptions GetFileNameOptions() const noexcept { return FFileNameOptions; }
    // An empty set becomes [fnoNumber]; a running saver takes the options for its next file.
    void SetFileNameOptions(TFileNameOptions value);

    // The saver while saving runs, else nil.
    TInstrumentAutoDisk *AutoDisk() const noexcept { return FAutoDisk.get(); }
    // Ends the saving as the Stop button does.
    void StopSaving();

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    void SourceDisconnected() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    WideString Extension() const;
    void SaverEnded();
    void EndSaving();

    std::unique_ptr<TSinkMessageTarget> FWindowHandle;
    std::unique_ptr<TInstrumentAutoDisk> FAutoDisk;
    std::unique_ptr<IAutoDiskWindow> FDiskForm;
    WideString FBaseFileName;
    TFileNameOptions FFileNameOptions{TFileNameOption::fnoNumber};
    bool FDestroying = false;
};

} // namespace kelvara
