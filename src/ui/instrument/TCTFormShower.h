#pragma once

#include "ui/base/DialogTypes.h"
#include "ui/instrument/core/TConnectionTestSession.h"

#include <QPointer>

#include <memory>

namespace kelvara {

class IInstrumentConnectionTest;
class TConnectionTestForm;

// Shows the connection-test window of one instrument modally (through ModalWindows()) and
// keeps its tiles up to date while the instrument tests all its channels. The window
// ends with Escape or C, or with modal result 3 when the instrument goes away meanwhile;
// freeing the shower then gives the all-channels setting its former value and frees the
// window. Made for one showing; main thread.
class TCTFormShower final : private IConnectionTestView
{
public:
    explicit TCTFormShower(IInstrumentConnectionTest &connectionTest);
    ~TCTFormShower();
    TCTFormShower(const TCTFormShower &) = delete;
    TCTFormShower &operator=(const TCTFormShower &) = delete;

    // Runs the window and answers its modal result: 3 when the instrument went away.
    TModalResult Show();
    // Nil once the window was destroyed by someone else.
    TConnectionTestForm *Form() const noexcept;

private:
    void SetWindowCaption(const WideString &caption) override;
    void SetChannelCount(int count) override;
    void SetChannelCaption(int index, const WideString &caption) override;
    void SetChannelEnabled(int index, bool enabled) override;
    void SetChannelConnected(int index, TTriState state) override;
    void InstrumentGone() override;

    QPointer<TConnectionTestForm> FForm;
    std::unique_ptr<TConnectionTestSession> FSession;
};

// Makes a shower for the instrument of `connectionTest`, shows its window and frees it after
// the run returned; answers the run's modal result.
TModalResult ShowConnectionTestWindow(IInstrumentConnectionTest &connectionTest);

} // namespace kelvara
