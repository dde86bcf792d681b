#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace kelvara {

// The tool window of a sink, held by the sink's view: publishes the window's items (bring to
// front, always on top) on the sink's item list and reports their changes. When the user
// closes the window it is forgotten and onClosed runs (which may free this holder). On its
// own end the holder takes the items back and lets go of a window still open: hidden, then
// freed later. Points at the window like a pointer, nil once it is gone. Main thread.
template <class TForm>
class TSinkToolWindow
{
public:
    TSinkToolWindow(TForm *form, TJxInterfaceItemListObject &items, std::function<void()> onClosed)
        : FItems(items)
        , FForm(form)
    {
        FForm->OnPropertyChanged = TNotifyString(this, &TSinkToolWindow::Changed);
        FItems.RegisterInterfaceItem(FForm, "FormToFront", TextFormToFront, 10000);
        FItems.RegisterInterfaceItem(FForm, "AlwaysOnTop", TextAlwaysOnTop, 5500);
        FDestroyed =
            QObject::connect(FForm, &QObject::destroyed, [this, closed = std::move(onClosed)] {
                FForm = nullptr;
                closed();
            });
    }

    ~TSinkToolWindow()
    {
        QObject::disconnect(FDestroyed);
        UnregisterItem("FormToFront");
        UnregisterItem("AlwaysOnTop");
        if (FForm) {
            FForm->OnPropertyChanged = {};
            FForm->hide();
            FForm->deleteLater();
        }
    }

    TSinkToolWindow(const TSinkToolWindow &) = delete;
    TSinkToolWindow &operator=(const TSinkToolWindow &) = delete;

    TForm *Get() const noexcept { return FForm; }
    TForm *operator->() const noexcept { return FForm; }
    TForm &operator*() const noexcept { return *FForm; }
    explicit operator bool() const noexcept { return !FForm.isNull(); }

private:
    // The program's wording of the two items, as every tool window shows it.
    static constexpr std::uint32_t TextFormToFront = 0x1002C8;
    static constexpr std::uint32_t TextAlwaysOnTop = 0x1001B6;

    void Changed(TObject * /*sender*/, std::string_view name) { FItems.Changed(name); }
    void UnregisterItem(const char *name) noexcept
    {
        try {
            FItems.UnRegisterInterfaceItem(name);
        } catch (...) {
            // A closing window has nothing to do about an item that is already gone.
        }
    }

    TJxInterfaceItemListObject &FItems;
    QPointer<TForm> FForm;
    QMetaObject::Connection FDestroyed;
};

} // namespace kelvara
