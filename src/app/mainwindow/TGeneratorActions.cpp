/*
 * Keeps one toolbar action per generator in step with that generator's window. A click asks the
 * generator to open or close its window; the generator's show/close event then records the new
 * state in the entry and sets the check. Clicks find their entry by the action, everything else by
 * the generator's identity. The event handlers and the action callbacks point back to this object,
 * so both have to be released before it goes, which Free does for one entry at a time.
 */
#include "app/mainwindow/TGeneratorActions.h"

#include "foundation/TObjectRef.h"
#include "generator/model/GeneratorWindowHook.h"
#include "generator/model/IFunctionGenerator.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"

#include <QToolBar>

#include <algorithm>

namespace kelvara {

struct TGeneratorActions::TEntry
{
    QPointer<TJXAction> Action;
    // Only compared, never called: the generator is reached through the weak reference.
    IInterface *Identity = nullptr;
    // Created with new in Add and given back through its own Free(), not by delete; null when no
    // reference could be made.
    TObjectRef *Generator = nullptr;
    // The generator's window is open.
    bool Shown = false;
};

TGeneratorActions::TGeneratorActions(QObject &owner, QToolBar &toolbar)
    : FOwner(owner)
    , FToolbar(&toolbar)
{}

TGeneratorActions::~TGeneratorActions()
{
    for (const std::unique_ptr<TEntry> &entry : FEntries) {
        Free(*entry);
    }
}

TJXAction &TGeneratorActions::Add(IFunctionGenerator &generator)
{
    // Lookups compare this pointer alone, so Add, Remove, Find and the event handler must all
    // derive it through the same Identity call.
    IInterface *identity = Identity(&generator).Get();
    if (const std::size_t found = FindEntry(identity);
        found != NotFound && FEntries[found]->Action) {
        return *FEntries[found]->Action;
    }
    auto entry = std::make_unique<TEntry>();
    entry->Identity = identity;
    try {
        entry->Generator = new TObjectRef(&generator);
    } catch (const std::exception &) {
        // A generator without hide points cannot be held safely: its button stays disabled.
        entry->Generator = nullptr;
    }
    auto *action = new TJXAction(&FOwner);
    action->setText(ToQString(generator.GetName(0, {})));
    action->ImageIndex = 0;
    action->setCheckable(true);
    // The callback captures this object, so the action must not outlive it; the destructor deletes
    // it through Free.
    action->SetOnExecute([this](TJXAction &sender) { GeneratorActionExecute(sender); });
    // Without a window factory the button could only pretend to show a window.
    action->SetEnabled(entry->Generator != nullptr && static_cast<bool>(GeneratorWindowFactory()),
                       entry->Generator == nullptr ? "the generator has no control window"
                                                   : "no generator window is installed");
    entry->Action = action;
    generator.GetOnControlFormShowClose().Add(
        {this, &TGeneratorActions::GeneratorControlFormShowClose});
    if (FToolbar) {
        FToolbar->addAction(action);
    }
    FEntries.push_back(std::move(entry));
    return *action;
}

void TGeneratorActions::Remove(IFunctionGenerator &generator)
{
    const std::size_t found = FindEntry(Identity(&generator).Get());
    if (found == NotFound) {
        return;
    }
    // The handler has to be named by the same object and method as in Add, or the event would not
    // recognise it.
    generator.GetOnControlFormShowClose().Remove(
        {this, &TGeneratorActions::GeneratorControlFormShowClose});
    // The entry leaves the list before its action is deleted, so lookups made meanwhile no longer
    // find it. The local pointer keeps it alive until the end of the method.
    std::unique_ptr<TEntry> entry = std::move(FEntries[found]);
    FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(found));
    // The handler is gone already: Free need not look for the generator again.
    if (entry->Generator != nullptr) {
        entry->Generator->Free();
        entry->Generator = nullptr;
    }
    Free(*entry);
}

TJXAction *TGeneratorActions::Find(IFunctionGenerator *generator) const
{
    const std::size_t found = FindEntry(Identity(generator).Get());
    return found == NotFound ? nullptr : FEntries[found]->Action.data();
}

std::size_t TGeneratorActions::FindEntry(IInterface *identity) const noexcept
{
    // A null identity skips the loop and gives NotFound, as an empty list does.
    for (std::size_t i = 0; identity != nullptr && i < FEntries.size(); ++i) {
        if (FEntries[i]->Identity == identity) {
            return i;
        }
    }
    return NotFound;
}

void TGeneratorActions::GeneratorActionExecute(TJXAction &sender)
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&sender](const auto &e) {
        return e->Action == &sender;
    });
    if (found == FEntries.end()) {
        return;
    }
    // The entry lives on the heap, so this reference stays valid even if the list grows while the
    // window opens.
    TEntry &entry = **found;
    // The weak reference may outlast its generator; the result is then null and the click opens or
    // closes nothing.
    const TComPtr<IFunctionGenerator> generator =
        entry.Generator != nullptr ? Query<IFunctionGenerator>(entry.Generator->IFace()) : nullptr;
    if (generator) {
        if (entry.Shown) {
            generator->CloseControlForm();
        } else {
            generator->ShowControlForm();
        }
    }
    // The click toggled the check; the window's state decides it.
    if (entry.Action) {
        // Example: with Shown false, a click checks the button and requests the window. If the
        // show event has arrived by now, Shown is true and the check stays; if no window came up,
        // Shown is still false and the check is taken back.
        entry.Action->setChecked(entry.Shown);
    }
}

void TGeneratorActions::GeneratorControlFormShowClose(IFunctionGenerator *generator, bool shown)
{
    const std::size_t found = FindEntry(Identity(generator).Get());
    if (found == NotFound) {
        return;
    }
    TEntry &entry = *FEntries[found];
    // The state is stored even when the action is gone, because the next click decides between
    // opening and closing by it.
    entry.Shown = shown;
    if (entry.Action) {
        entry.Action->setChecked(shown);
    }
}

// Releases what the entry holds but leaves the entry itself in the list; removing it is up to the
// caller. The handler is removed first, while the weak reference can still lead to the generator.
void TGeneratorActions::Free(TEntry &entry) noexcept
{
    if (entry.Generator != nullptr) {
        if (const TComPtr<IFunctionGenerator> generator =
                Query<IFunctionGenerator>(entry.Generator->IFace())) {
            generator->GetOnControlFormShowClose().Remove(
                {this, &TGeneratorActions::GeneratorControlFormShowClose});
        }
        entry.Generator->Free();
        entry.Generator = nullptr;
    }
    // The owner may have deleted the action already; the QPointer is then null, which prevents a
    // second delete.
    if (entry.Action) {
        if (FToolbar) {
            FToolbar->removeAction(entry.Action);
        }
        delete entry.Action.data();
    }
}

} // namespace kelvara
