/*
 * Checks the Qt menus built from the signal registry: a popup with one sub-menu per kind, and a
 * direct popup that lists a single kind. The tests register classes, build the menu, find actions
 * by object name or GUID, and trigger them as a click would. A triggered entry creates an object
 * that is put among the active signals, where the tests look for it. The fixture holds references
 * to those objects and frees the global lists afterwards.
 */
#include "app/registrations/ui/TAvailableSignalsMenu.h"

#include "app/registrations/CatalogueFakes.h"
#include "app/registrations/ObjectCatalogue.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/ScriptedDialogs.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class TAvailableSignalsMenuTest : public ::testing::Test
{
protected:
    TAvailableSignalsMenuTest()
    {
        RegisterRangeVariantType();
        // The object tree keeps the objects in use; here the test does.
        GetActiveSignals().OnSignalAdded = TNotifyIUnknown(this, &TAvailableSignalsMenuTest::Keep);
    }
    ~TAvailableSignalsMenuTest() override
    {
        // Drops the test's references first, before the lists of active and available signals are
        // freed.
        Kept.clear();
        FreeActiveSignals();
        FreeAvailableSignals();
    }

    // The GUIDs of the entries below a menu, in order.
    static std::vector<TGUID> GUIDs(const QMenu *menu)
    {
        std::vector<TGUID> guids;
        for (QAction *action : menu->actions()) {
            // Actions that are not entries, such as those that open a sub-menu, fail the cast and
            // are left out.
            if (auto *item = dynamic_cast<TGUIDMenuItem *>(action)) {
                guids.push_back(item->GUID());
            }
        }
        return guids;
    }
    // Looks the action up by object name, which does not depend on the caption or its language.
    // Gives null when no action has that name.
    static QMenu *GroupMenu(const QMenu *popup, const char *name)
    {
        for (QAction *action : popup->actions()) {
            if (action->objectName() == QLatin1String(name)) {
                return action->menu();
            }
        }
        return nullptr;
    }

    // Called for each object put in use; the stored pointer holds a reference, so the object lives
    // until the fixture goes.
    void Keep(TObject *, IInterface *object) { Kept.emplace_back(object); }

    TAvailableSignals &Registry = GetAvailableSignals();
    std::vector<TComPtr<IInterface>> Kept;
    // A failing command would show an error box; it fails the test instead of waiting.
    testing::TScriptedDialogs Dialogs;
};

TEST_F(TAvailableSignalsMenuTest, ThePopupHoldsOneSubMenuPerKindAndFollowsTheRegistry)
{
    using namespace catalogue_test;
    // Registered before the menu is built, while Line below comes after it, so both ways into the
    // popup are covered.
    Registry.AddLocalSignal(
        SignalClassOf<TSourceSignalGenerator>(), u"Noise", SignalTypeSource, 94);
    TAvailableSignalsMenu menu(Registry);

    QStringList names;
    for (QAction *action : menu.Popup()->actions()) {
        names << action->objectName();
    }
    EXPECT_EQ(names, (QStringList{"AddSource", "AddMIMO", "AddSink"}));
    EXPECT_EQ(GUIDs(GroupMenu(menu.Popup(), "AddSource")),
              (std::vector<TGUID>{TSourceSignalGenerator::ClassGUID()}));

    Registry.AddLocalSignal(SignalClassOf<TSinkMeter>(), u"Line", SignalTypeSink, 91);
    const QMenu *sinks = GroupMenu(menu.Popup(), "AddSink");
    // The new entry shows up in the existing sub-menu, without building the menu again.
    ASSERT_EQ(GUIDs(sinks), (std::vector<TGUID>{TSinkMeter::ClassGUID()}));
    EXPECT_EQ(sinks->actions().front()->text(), QString("Line"));
}

TEST_F(TAvailableSignalsMenuTest, ADropDownShowsOneKindAndItsEntriesCreateObjects)
{
    using namespace catalogue_test;
    Registry.AddLocalSignal(
        SignalClassOf<TSourceSignalGenerator>(), u"Noise", SignalTypeSource, 94);
    TAvailableSignalsMenu menu(Registry);

    // A kind without entries leaves the direct popup empty and hidden, rather than showing an
    // empty frame.
    menu.DropDown(10, 10, SignalTypeSink);
    EXPECT_TRUE(menu.DirectPopup()->actions().isEmpty());
    EXPECT_FALSE(menu.DirectPopup()->isVisible());

    menu.DropDown(10, 10, SignalTypeSource);
    EXPECT_EQ(GUIDs(menu.DirectPopup()), (std::vector<TGUID>{TSourceSignalGenerator::ClassGUID()}));
    EXPECT_EQ(GUIDs(GroupMenu(menu.Popup(), "AddSource")).size(), 1u); // still in the popup
    // Fires the entry directly, so the test needs no mouse event on the open popup.
    menu.DirectPopup()->actions().front()->trigger();
    menu.DirectPopup()->hide();
    // A command that failed would have left its error text here.
    EXPECT_TRUE(Dialogs.Messages.empty());
    ASSERT_EQ(GetActiveSignals().GetCount(), 1);
    EXPECT_EQ(GetActiveSignals().GetSignal(0)->GetClassGUID(), TSourceSignalGenerator::ClassGUID());

    // The same kind is dropped down a second time: one action means the old ones were cleared
    // first, where appending would give two.
    menu.DropDown(10, 10, SignalTypeSource); // refilled, not appended
    EXPECT_EQ(menu.DirectPopup()->actions().size(), 1);
    menu.DirectPopup()->hide();
}

TEST_F(TAvailableSignalsMenuTest, TheProgramsResamplingBlockIsAddedFromTheProcessingBlocks)
{
    // Uses the program's real registrations instead of the fakes, so the block's entry, caption
    // and creation are tested as the program sets them up.
    RegisterProcessingWorkers();
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    // Makes sure the registry knows the block before the menu is built, so that a missing entry
    // further down points to the menu.
    const TInternalSignalInfo *info = Registry.Find(TIOResample::ClassGUID());
    ASSERT_NE(info, nullptr);
    TAvailableSignalsMenu menu(Registry);

    const QMenu *blocks = GroupMenu(menu.Popup(), "AddMIMO");
    ASSERT_NE(blocks, nullptr);
    TGUIDMenuItem *entry = nullptr;
    // findChildren searches the whole tree below the menu, so the entry is found even if it sits
    // in a nested sub-menu; actions() would list the top level only.
    for (QAction *action : blocks->findChildren<QAction *>()) {
        auto *item = dynamic_cast<TGUIDMenuItem *>(action);
        if (item && item->GUID() == TIOResample::ClassGUID()) {
            entry = item;
        }
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    // The caption is compared with the text table rather than a literal, so the check holds
    // whatever text is loaded.
    EXPECT_EQ(entry->text().toStdU16String(), UITexts.GetItem(0x100233));
    entry->trigger();
    EXPECT_TRUE(Dialogs.Messages.empty());
    ASSERT_EQ(GetActiveSignals().GetCount(), 1);
    EXPECT_EQ(GetActiveSignals().GetSignal(0)->GetClassGUID(), TIOResample::ClassGUID());

    // Frees what the fixture's destructor does not cover; only this test runs the program's
    // registrations.
    FreeElementTranslatorClasses();
    TWorkerResample::FreeAvailableMethods();
}

} // namespace
} // namespace kelvara
