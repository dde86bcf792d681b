#pragma once

#include "platform/gui/DragAndDrop.h"
#include "ui/base/TOwnForm.h"

namespace kelvara {

class TDataGridFrame;
class TDataGridView;
class TSinkDataGrid;

// The window of a data-grid sink: the grid's view fills it, the always-on-top and help
// commands follow the grid's own on its toolbar, and sources dropped anywhere on it go to the
// sink. Closing it ends the sink (the sink's window factory wires that). Main thread.
class TDataGridWindow : public TOwnForm, public TDragClient
{
public:
    TDataGridWindow(TSinkDataGrid &sink, TDataGridFrame &frame);
    ~TDataGridWindow() override;

    // Nil once the view was taken out.
    TDataGridView *View() const noexcept;
    // Frees the view; the window stays empty.
    void ReleaseView() noexcept;
    // The sink is gone: drags are refused from now on.
    void ForgetSink() noexcept { FSink = nullptr; }

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;

private:
    TSinkDataGrid *FSink;
    TDataGridView *FView;
    bool FLastDragAccept = false;
};

// Installs the window factory of the data-grid sinks; the program calls it at start-up,
// Unregister… at the end.
void RegisterDataGridWindows();
void UnregisterDataGridWindows() noexcept;

} // namespace kelvara
