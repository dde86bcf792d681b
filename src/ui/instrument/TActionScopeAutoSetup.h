#pragma once

#include "ui/instrument/TCustomActionScope.h"

#include <functional>
#include <memory>

namespace kelvara {

class TAutoSetup;
class TObject;

// Runs the automatic set-up of its instrument (Q, Ctrl+Q): pressed, it starts a set-up that
// stops by itself when done, or, with Ctrl held, one that keeps following the signal;
// pressed again while checked, it stops the set-up. Checked while the set-up runs. Enabled
// while the instrument measures in blocks. Owns its set-up object.
class TActionScopeAutoSetup : public TCustomActionScopeNext
{
public:
    explicit TActionScopeAutoSetup(QObject *owner = nullptr);
    ~TActionScopeAutoSetup() override;
    const char *ClassName() const noexcept override { return "TActionScopeAutoSetup"; }

    void SetScopeHW(IScopeHW *value) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    // Runs the execute event first (the main window's) and answers its result.
    bool Execute() override;

    TAutoSetup &AutoSetup() const noexcept { return *FAutoSetup; }
    // Whether Ctrl is held now: the program's keyboard state; tests set their own.
    std::function<bool()> CtrlDown;

private:
    void AutoSetupChanged(TObject *sender);

    std::unique_ptr<TAutoSetup> FAutoSetup;
};

} // namespace kelvara
