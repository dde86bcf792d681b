#pragma once

#include "processing/blocks/automotive/ui/TBarDispayRow.h"
#include "ui/base/TOwnForm.h"

#include <cstdint>
#include <vector>

class QToolBar;

namespace kelvara {

class TPNGImageList;
class TActionImages;

// A tool window of bar rows under a toolbar with the always-on-top and help commands. The
// first row fills what the others (of equal height) leave.
class TCustomBarDisplayWindow : public TOwnForm
{
public:
    explicit TCustomBarDisplayWindow(QWidget *owner = nullptr);
    ~TCustomBarDisplayWindow() override;

    // Nil outside 0 .. RowCount − 1.
    TBarDispayRow *GetRow(std::int32_t index) const;
    std::int32_t RowCount() const noexcept { return static_cast<std::int32_t>(FRows.size()); }
    // Rows are appended or removed at the end.
    void SetRowCount(std::int32_t value);
    QToolBar &ToolBar() const noexcept { return *FDefToolBar; }
    // Lays the rows out for the present size.
    void TntFormResize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::vector<TBarDispayRow *> FRows;
    QToolBar *FDefToolBar;
    TPNGImageList *FToolImages;
    TActionImages *FActionImages;
};

// The compression test's window: three rows (amplitude, duration, compression).
class TCompressionTestWindow : public TCustomBarDisplayWindow
{
public:
    using TCustomBarDisplayWindow::TCustomBarDisplayWindow;
};

// Installs the window factory of the compression-test sinks; the program calls it at
// start-up, Unregister… at the end.
void RegisterCompressionTestWindows();
void UnregisterCompressionTestWindows() noexcept;

} // namespace kelvara
