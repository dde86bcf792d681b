#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"

#include <cstdint>

namespace kelvara {

class TMemIniFile;

// What a page of the settings dialog is to the dialog, without its window: it loads its
// values from an ini object and saves them back, and reports three states, each with an
// event fired only when the state changes (the page as sender): Modified (false at first;
// only pages set it back), Valid (true at first) and CanApply (false at first). Pages
// override DoLoad, DoSave, DoReset and Cancel, and may override the state setters; a page
// whose every change can be applied at once has CanApply set whenever it becomes modified
// (SetCanApplyWhenModified). IniFile is borrowed. Main thread.
class TCustomSettingsFrame : public TObject
{
public:
    TCustomSettingsFrame() = default;
    virtual ~TCustomSettingsFrame() = default;

    TMemIniFile *IniFile = nullptr;

    bool GetModified() const noexcept { return FModified; }
    bool GetValid() const noexcept { return FValid; }
    bool GetCanApply() const noexcept { return FCanApply; }
    // True only while Reset loads the defaults; page load code reads it.
    bool IsResetting() const noexcept { return FIsResetting; }

    // DoLoad with `ini`, or with IniFile when `ini` is nil (which may be nil too).
    void Load(TMemIniFile *ini);
    // DoSave with `ini`, or with IniFile when `ini` is nil; then OnSave.
    void Save(TMemIniFile *ini);
    // OnApply, then CanApply false.
    virtual void Apply();
    virtual void Cancel() {}
    // Loads the page from an empty in-memory ini, so that every value takes its default,
    // with IsResetting true (false again also when loading raises); then DoReset.
    void Reset();

    TNotifyEvent OnApply;
    TNotifyEvent OnSave;
    TNotifyEvent OnModifiedChanged;
    TNotifyEvent OnValidChanged;
    TNotifyEvent OnCanApplyChanged;

    virtual void SetModified(bool value);
    virtual void SetValid(bool value);
    virtual void SetCanApply(bool value);

protected:
    // From now on, SetModified(true) also sets CanApply.
    void SetCanApplyWhenModified(bool value) noexcept { FCanApplyWhenModified = value; }

    virtual void DoReset() {}
    virtual void DoLoad(TMemIniFile *) {}
    virtual void DoSave(TMemIniFile *) {}

private:
    void SetState(bool &state, bool value, const TNotifyEvent &event);

    bool FModified = false;
    bool FValid = true;
    bool FCanApply = false;
    bool FIsResetting = false;
    bool FCanApplyWhenModified = false;
};

// What a wheel turn over a page does: nothing (the default wheel handling runs) when the
// scroll bar it moves is hidden; otherwise `Lines` single steps (negative: up or left).
// With Shift the horizontal bar moves, else the vertical one.
struct TPageWheelScroll
{
    bool Handled = false;
    bool Horizontal = false;
    std::int32_t Lines = 0;
};
TPageWheelScroll PageWheelScroll(bool shift,
                                 std::int32_t wheelDelta,
                                 bool horizontalBarVisible,
                                 bool verticalBarVisible,
                                 std::int32_t wheelScrollLines) noexcept;

} // namespace kelvara
