#pragma once

#include <QPointer>

#include <cstddef>
#include <memory>
#include <vector>

class QObject;
class QToolBar;

namespace kelvara {

class IFunctionGenerator;
class IInterface;
class TJXAction;
class TObjectRef;

// The commands of the Generators toolbar: one checkable action per open generator, captioned
// with its name, whose button shows the generator's window or closes it. The check follows
// the window (the generator's show/close event). Each action keeps its generator as a weak
// reference, found by the generator's identity. While no generator window can be made (no
// window factory installed) the buttons are disabled. The actions are owned by `owner` (the
// main window); the toolbar must outlive this object. Main thread.
class TGeneratorActions
{
public:
    TGeneratorActions(QObject &owner, QToolBar &toolbar);
    // Drops the show/close handlers from the generators that still exist and frees the
    // actions with their buttons.
    ~TGeneratorActions();
    TGeneratorActions(const TGeneratorActions &) = delete;
    TGeneratorActions &operator=(const TGeneratorActions &) = delete;

    // Makes the generator's action and button and joins its show/close event; a generator
    // that has one already keeps it.
    TJXAction &Add(IFunctionGenerator &generator);
    // Leaves the generator's event and frees its action and button; nothing without one.
    void Remove(IFunctionGenerator &generator);
    // The generator's action; nil when it has none.
    TJXAction *Find(IFunctionGenerator *generator) const;
    std::size_t Count() const noexcept { return FEntries.size(); }

private:
    struct TEntry;

    void GeneratorActionExecute(TJXAction &sender);
    void GeneratorControlFormShowClose(IFunctionGenerator *generator, bool shown);
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);
    // The index of the identity's entry; NotFound when none.
    std::size_t FindEntry(IInterface *identity) const noexcept;
    void Free(TEntry &entry) noexcept;

    QObject &FOwner;
    QPointer<QToolBar> FToolbar;
    std::vector<std::unique_ptr<TEntry>> FEntries;
};

} // namespace kelvara
