/*
 * Checks external items, which refer to outside objects without owning them, and the running of
 * actions by name or by default category. Actions built by the fixture report to one shared log,
 * and the tests read its run count to see whether a handler was called. Test objects are counted
 * globally, and that count must be back at 0 when a test ends.
 */
#include "FoundationFakes.h"
#include "foundation/NamedActions.h"
#include "foundation/TJxActionExternal.h"
#include "foundation/TJxInterfaceItemList.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::IProbe;
using test::TProbe;

// Counts the runs of an external action and the objects it saw.
class TActionLog : public TObject
{
public:
    void Executed(TObject *sender)
    {
        ++Runs;
        // The cast is not tested for null, so this handler may be attached to TJxActionExternal
        // objects only.
        Seen = dynamic_cast<TJxActionExternal *>(sender)->GetCount();
    }
    int Runs = 0;
    // Starts at -1, so a run that saw an empty list, 0, differs from no run at all.
    std::int32_t Seen = -1;
};

class ExternalItemsTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the probes must already be gone when the
    // test body returns.
    void TearDown() override { EXPECT_EQ(test::gAlive, 0); }

    TComPtr<IJxInterfaceItem> Action(const char *name, TUICategory category = 0)
    {
        TJxActionExternal *action = CreateObject<TJxActionExternal>(nullptr);
        action->SetItemName(name);
        action->SetCategory(category);
        // Bound to the fixture's Log, which outlives the test body, so all actions of a test add
        // to the same count.
        action->OnExecute = TNotifyEvent(&Log, &TActionLog::Executed);
        return TComPtr<IJxInterfaceItem>(static_cast<IJxAction *>(action));
    }
    // Has a name and a category like an action but no handler, which makes it the item that the
    // run routines must pass over.
    TComPtr<IJxInterfaceItem> PlainItem(const char *name, TUICategory category = 0)
    {
        TJxInterfaceItemExternal *item = CreateObject<TJxInterfaceItemExternal>(nullptr);
        item->SetItemName(name);
        item->SetCategory(category);
        return TComPtr<IJxInterfaceItem>(item);
    }

    TActionLog Log;
};

TEST_F(ExternalItemsTest, HoldsItsObjectsWeaklyAndLosesThemWhenTheyEnd)
{
    TComPtr<IJxInterfaceItem> item = Action("Show");
    auto *action = dynamic_cast<TJxActionExternal *>(item.Get());
    TProbe *first = CreateObject<TProbe>();
    TProbe *second = CreateObject<TProbe>();
    const std::vector<TComPtr<IInterface>> objects{TComPtr<IInterface>(first->Self()),
                                                   TComPtr<IInterface>(second->Self())};
    action->AddMultiple(objects);
    // A repeated object is not listed twice: the count stays 2, yet the addition is remembered and
    // needs a removal of its own.
    action->Add(first->Self());
    EXPECT_EQ(action->GetCount(), 2);
    EXPECT_EQ(first->RefCount(), 1) << "the item keeps no object alive";
    EXPECT_EQ(action->GetObjects(), objects);

    // Added twice, the first object stays after one removal; freeing ends every connection.
    action->Remove(first->Self());
    EXPECT_EQ(action->GetCount(), 2);
    first->Free();
    second->Free();
    EXPECT_EQ(action->GetCount(), 0);
    EXPECT_TRUE(action->GetObjects().empty());

    // The handler still runs and sees the empty list; Enabled is not tested.
    action->SetEnabled(false);
    Query<IJxAction>(item.Get())->Execute();
    EXPECT_EQ(Log.Runs, 1);
    EXPECT_EQ(Log.Seen, 0);
}

TEST_F(ExternalItemsTest, NamedAndDefaultActionsRunOnlyActions)
{
    TJxInterfaceItemList *list = CreateObject<TJxInterfaceItemList>();
    TComPtr<IJxInterfaceItemList> held(list);
    // The plain item comes first in the default category on purpose: a search that stopped at the
    // first match of the category would run nothing.
    list->Add(TComPtr<IInterface>(PlainItem("Info", DefaultActionCategory)));
    list->Add(TComPtr<IInterface>(Action("Other")));
    list->Add(TComPtr<IInterface>(Action("Open", DefaultActionCategory)));

    struct Case
    {
        const char *name;
        bool ran;
    };
    for (const Case c :
         {Case{"Info", false}, Case{"Missing", false}, Case{"open", false}, Case{"Other", true}}) {
        SCOPED_TRACE(c.name);
        // The log keeps counting across the cases, so the difference is what matters.
        const int before = Log.Runs;
        EXPECT_EQ(ExecuteNamedAction(c.name, held.Get()), c.ran);
        EXPECT_EQ(Log.Runs - before, c.ran ? 1 : 0);
    }

    // An object without an item list runs nothing.
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    EXPECT_FALSE(ExecuteNamedAction("Other", probe.Get()));

    // The default action passes over the plain item of its category.
    const int before = Log.Runs;
    EXPECT_TRUE(ExecuteDefaultAction(held.Get()));
    EXPECT_EQ(Log.Runs - before, 1);

    // An empty list and a null one both report that nothing ran.
    TComPtr<IJxInterfaceItemList> withoutDefault(CreateObject<TJxInterfaceItemList>());
    EXPECT_FALSE(ExecuteDefaultAction(withoutDefault.Get()));
    EXPECT_FALSE(ExecuteDefaultAction(nullptr));
}

} // namespace
} // namespace kelvara
