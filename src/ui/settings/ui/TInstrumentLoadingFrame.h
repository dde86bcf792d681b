#pragma once

#include "ui/settings/ui/TDeviceLoadingFrame.h"

namespace kelvara {

// The loading page of oscilloscopes (section "Instrument"): besides the device loading
// settings, how many arriving instruments get a graph ("Instruments in graph", 0 to 10) and
// how many of their first channels it shows ("Channels in graph", 1 to 16). Whether
// combined instruments are made automatically is loaded and saved but not shown. Main
// thread.
class TInstrumentLoadingFrame : public TDeviceLoadingFrame
{
public:
    explicit TInstrumentLoadingFrame(QWidget *owner = nullptr);

    QGroupBox *gbInGraph = nullptr;
    QLabel *lblInstrumentCount = nullptr;
    QComboBox *cbInstrumentCount = nullptr;
    QLabel *lblChannelCount = nullptr;
    QComboBox *cbChannelCount = nullptr;
    QGroupBox *gbCombiInstrument = nullptr;
    QCheckBox *chkAutoCreateCombiInstruments = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
};

} // namespace kelvara
