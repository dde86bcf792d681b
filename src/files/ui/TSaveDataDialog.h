#pragma once

#include "files/TCustomDataFileFormat.h"
#include "files/TDataFileFormats.h"

class QGroupBox;
class QWidget;

namespace kelvara {

// A format's options panel as the save dialog shows it: the format's window code gives it
// its widget, which the dialog places in its options area and detaches again when it closes
// (the panel lives as long as its format).
class TSaveOptionsPanel : public TCustomSaveOptionsFrame
{
public:
    virtual QWidget *Widget() = 0;
};

// The bare panel: a group box captioned "Options" (text 0x1001B2) filling the panel; panels
// with options put their controls into it.
class TEmptySaveOptionsPanel : public TSaveOptionsPanel
{
public:
    TEmptySaveOptionsPanel();
    ~TEmptySaveOptionsPanel() override;
    QWidget *Widget() override { return FPanel; }
    QGroupBox *GroupBox() const noexcept { return FGroupBox; }

private:
    QWidget *FPanel;
    QGroupBox *FGroupBox;
};

// The panel factory of the registry: the panels of the known classes.
std::unique_ptr<TCustomSaveOptionsFrame> CreateSaveOptionsPanel(const std::string &frameClass);

// The save dialog: a file dialog of our own (not the desktop's) that asks before it
// replaces a file, with the filters of the request and a 200-pixel options area at its
// right holding the chosen format's panel above an 8-pixel spacer.
bool ExecuteSaveDialog(TDataFileFormats &registry, TSaveDialogRequest &request);

// Installs the dialog runner and the panel factory of the data-file registry.
void RegisterSaveDataDialog();
void UnregisterSaveDataDialog() noexcept;

} // namespace kelvara
