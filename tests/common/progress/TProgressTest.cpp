/*
 * Drives a progress object through its interface and checks its values, its change events, its
 * place in a parent and child tree, and what its release sets off. Small recorder objects supply
 * the handlers: a test registers them, changes the progress and then compares the log or the
 * counters they filled. Recorders that share one log make the order of calls across several
 * progress objects visible. Children hold their parent by reference count, so the scope and order
 * in which a test drops its pointers is part of what is tested.
 */
#include "common/progress/TProgress.h"

#include "common/progress/ProgressRoutines.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// Puts the new object straight into a counting pointer, so the test reaches it through IProgress
// and the last pointer to go releases it.
TComPtr<IProgress> NewProgress()
{
    return TComPtr<IProgress>(CreateObject<TProgress>());
}

// Writes what the events report into a shared log, tagged with its name.
class TRecorder
{
public:
    // The log is held by reference and must outlive the recorder. Giving several recorders the
    // same log is what lets a test compare the order of their calls.
    TRecorder(std::vector<std::string> &log, std::string name)
        : FLog(log)
        , FName(std::move(name))
    {}
    void Changed(IInterface *) { FLog.push_back(FName); }
    void ChildChanged(IInterface *, IInterface *) { FLog.push_back(FName); }
    // Builds a new event on each call. Two of them from one recorder count as the same handler, so
    // a test can unregister with a fresh one instead of keeping the first.
    TINotifyEvent OnChange() { return TINotifyEvent(this, &TRecorder::Changed); }
    TINotifyInterfaceListEvent OnChild()
    {
        return TINotifyInterfaceListEvent(this, &TRecorder::ChildChanged);
    }

private:
    std::vector<std::string> &FLog;
    std::string FName;
};

TEST(TProgressTest, NewProgressStartsAtZeroOfOneAndStepsByStepSize)
{
    const TComPtr<IProgress> p = NewProgress();
    EXPECT_EQ(p->GetMin(), 0);
    EXPECT_EQ(p->GetMax(), 1);
    EXPECT_EQ(p->GetPosition(), 0);
    EXPECT_EQ(p->GetStepSize(), 1);
    EXPECT_EQ(p->GetParentStepSize(), 0);
    EXPECT_EQ(p->GetParent(), nullptr);
    EXPECT_EQ(p->GetChildProgressCount(), 0);
    // The position goes 0, 1, 1.25, 3.25. These values are exact in binary, so comparing doubles
    // with EXPECT_EQ holds. The result is above the maximum of 1, so stepping does not clamp.
    p->StepIt();
    p->SetStepSize(0.25);
    p->StepIt();
    p->StepBy(2);
    EXPECT_EQ(p->GetPosition(), 3.25);
}

// One row per property. The lambdas hide the different method names, so one loop can run the same
// checks on all of them, and Set takes a double even for the caption.
struct TSetterCase
{
    const char *Name;
    std::function<void(IProgress &, const TINotifyEvent &)> Register;
    std::function<void(IProgress &, const TINotifyEvent &)> Unregister;
    std::function<void(IProgress &, double)> Set;
};

TEST(TProgressTest, SettersFireOnlyOnAChangeAndNaNAlwaysChanges)
{
    const TSetterCase cases[] = {
        {"Min",
         [](IProgress &p, const TINotifyEvent &h) { p.RegisterOnMinChanged(h); },
         [](IProgress &p, const TINotifyEvent &h) { p.UnregisterOnMinChanged(h); },
         [](IProgress &p, double v) { p.SetMin(v); }},
        {"Max",
         [](IProgress &p, const TINotifyEvent &h) { p.RegisterOnMaxChanged(h); },
         [](IProgress &p, const TINotifyEvent &h) { p.UnregisterOnMaxChanged(h); },
         [](IProgress &p, double v) { p.SetMax(v); }},
        {"Position",
         [](IProgress &p, const TINotifyEvent &h) { p.RegisterOnPositionChanged(h); },
         [](IProgress &p, const TINotifyEvent &h) { p.UnregisterOnPositionChanged(h); },
         [](IProgress &p, double v) { p.SetPosition(v); }},
        {"StepSize",
         [](IProgress &p, const TINotifyEvent &h) { p.RegisterOnStepSizeChanged(h); },
         [](IProgress &p, const TINotifyEvent &h) { p.UnregisterOnStepSizeChanged(h); },
         [](IProgress &p, double v) { p.SetStepSize(v); }},
        {"ParentStepSize",
         [](IProgress &p, const TINotifyEvent &h) { p.RegisterOnParentStepSizeChanged(h); },
         [](IProgress &p, const TINotifyEvent &h) { p.UnregisterOnParentStepSizeChanged(h); },
         [](IProgress &p, double v) { p.SetParentStepSize(v); }},
        {"Caption",
         [](IProgress &p, const TINotifyEvent &h) { p.RegisterOnCaptionChanged(h); },
         [](IProgress &p, const TINotifyEvent &h) { p.UnregisterOnCaptionChanged(h); },
         [](IProgress &p, double v) {
             // Turns the number into a one-letter caption: 7 gives "h" and 8 gives "i", so
             // different numbers stay different captions.
             p.SetCaption(std::isnan(v) ? u"" : WideString(1, static_cast<char16_t>(u'a' + v)));
         }},
    };
    for (const TSetterCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> log;
        TRecorder first(log, "first");
        TRecorder second(log, "second");
        const TComPtr<IProgress> p = NewProgress();
        c.Register(*p, first.OnChange());
        c.Register(*p, second.OnChange());
        // Registers the first handler a second time. The log below shows that it is still called
        // once, and in its original place before the second.
        c.Register(*p, first.OnChange());
        c.Set(*p, 7);
        // The same value again must stay silent, otherwise the log would hold four entries instead
        // of two.
        c.Set(*p, 7);
        EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
        log.clear();
        // One call removes the handler although it was registered twice, so duplicates are not
        // counted. The change from 7 to 8 then reaches the second handler alone.
        c.Unregister(*p, first.OnChange());
        c.Set(*p, 8);
        EXPECT_EQ(log, (std::vector<std::string>{"second"}));
        // The caption is left out because its NaN stands for an empty string, and setting that
        // twice is one change, not two.
        if (c.Name != std::string("Caption")) {
            log.clear();
            c.Set(*p, NAN);
            // NaN is unequal to itself, so the second assignment counts as a change too. With one
            // handler left, that makes two entries.
            c.Set(*p, NAN);
            EXPECT_EQ(log.size(), 2u);
        }
    }
}

// Unregisters another handler while the event fires.
class TUnregisterOther
{
public:
    // A plain pointer that does not keep the progress alive; the test's own TComPtr has to.
    IProgress *Progress = nullptr;
    TINotifyEvent Other;
    void Changed(IInterface *) { Progress->UnregisterOnPositionChanged(Other); }
};

TEST(TProgressTest, AHandlerUnregisteredDuringFiringIsNotCalled)
{
    std::vector<std::string> log;
    TRecorder later(log, "later");
    const TComPtr<IProgress> p = NewProgress();
    TUnregisterOther remover{p.Get(), later.OnChange()};
    // The remover has to be registered first. Handlers run in registration order, so it takes the
    // other one out before its turn; the other way round, "later" would already be in the log.
    p->RegisterOnPositionChanged(TINotifyEvent(&remover, &TUnregisterOther::Changed));
    p->RegisterOnPositionChanged(later.OnChange());
    p->StepIt();
    EXPECT_TRUE(log.empty());
}

TEST(TProgressTest, ParentChangesFireExtractFromTheOldThenAddToTheNew)
{
    std::vector<std::string> log;
    TRecorder addA(log, "add A"), extractA(log, "extract A"), addB(log, "add B");
    const TComPtr<IProgress> a = NewProgress();
    const TComPtr<IProgress> b = NewProgress();
    const TComPtr<IProgress> child = NewProgress();
    a->RegisterOnAddChildProgress(addA.OnChild());
    a->RegisterOnExtractChildProgress(extractA.OnChild());
    b->RegisterOnAddChildProgress(addB.OnChild());

    child->SetParent(a.Get());
    // Setting the parent it already has must add nothing to the log, which holds a single "add A".
    child->SetParent(a.Get());
    EXPECT_EQ(child->GetParent(), a);
    EXPECT_EQ(a->GetChildProgressItems(0), child);
    // Moving to another parent is one call but two events: the old parent reports the loss before
    // the new one reports the gain.
    child->SetParent(b.Get());
    EXPECT_EQ(log, (std::vector<std::string>{"add A", "extract A", "add B"}));
    EXPECT_EQ(a->GetChildProgressCount(), 0);
    EXPECT_EQ(b->GetChildProgressCount(), 1);
}

TEST(TProgressTest, AParentAmongItsOwnDescendantsIsRefused)
{
    const TComPtr<IProgress> root = NewProgress();
    const TComPtr<IProgress> child = CreateChildProgress(root.Get());
    const TComPtr<IProgress> grandChild = CreateChildProgress(child.Get());
    // Tries the root itself, its child and its grandchild, so a loop of any of these lengths has
    // to be refused.
    for (IProgress *parent : {root.Get(), child.Get(), grandChild.Get()}) {
        EXPECT_THROW(root->SetParent(parent), EArgumentException);
    }
    EXPECT_THROW(child->SetParent(grandChild.Get()), EArgumentException);
    // A refused call must leave the tree as it was, so both the parent links and the child counts
    // are checked after the exceptions.
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(root->GetChildProgressCount(), 1);
    EXPECT_EQ(child->GetChildProgressCount(), 1);
}

// Records the parent's children at the moment the child leaves.
class TExtractWatch
{
public:
    void Extracted(IInterface *sender, IInterface *item)
    {
        ++Count;
        Item = item;
        // Asks the sender during the event. The test expects 1 here and 0 afterwards, so handlers
        // run while the child is still in the parent's list.
        ChildrenWhenFired = Query<IProgress>(sender)->GetChildProgressCount();
    }
    // Stays false if the destroy event comes before the extract event, or if the child was
    // extracted more than once.
    void Destroyed(IInterface *) { ExtractedBeforeDestroy = Count == 1; }
    int Count = 0;
    IInterface *Item = nullptr;
    // Starts at -1 because 0 would be a possible count, so an event that never fired can be told
    // apart.
    std::int32_t ChildrenWhenFired = -1;
    bool ExtractedBeforeDestroy = false;
};

TEST(TProgressTest, AChildKeepsItsParentAndLeavesItWhenReleased)
{
    // Declared before the child so that it is destroyed after it: releasing the child calls back
    // into this object.
    TExtractWatch watch;
    TComPtr<IProgress> child = NewProgress();
    // Taken while the child is alive and later used for comparison alone, never followed. The cast
    // gives the same interface type that the event passes.
    IInterface *childSender = static_cast<IInterface *>(child.Get());
    child->RegisterOnDestroy(TINotifyEvent(&watch, &TExtractWatch::Destroyed));
    {
        // The inner scope drops the test's own pointer to the parent, so the parent survives only
        // if the child holds it.
        const TComPtr<IProgress> parent = NewProgress();
        parent->RegisterOnExtractChildProgress(
            TINotifyInterfaceListEvent(&watch, &TExtractWatch::Extracted));
        child->SetParent(parent.Get());
    }
    // Only the child holds the parent now.
    const TComPtr<IProgress> parent = child->GetParent();
    ASSERT_TRUE(parent);
    // Releasing the last pointer to the child runs both events before the assignment returns:
    // first the extract event on the parent, then the child's destroy event.
    child = nullptr;
    EXPECT_EQ(watch.Count, 1);
    EXPECT_EQ(watch.Item, childSender);
    EXPECT_EQ(watch.ChildrenWhenFired, 1);
    EXPECT_TRUE(watch.ExtractedBeforeDestroy);
    EXPECT_EQ(parent->GetChildProgressCount(), 0);
}

TEST(TProgressTest, ChildItemsOfAProgressThatNeverHadAChildRaise)
{
    const TComPtr<IProgress> p = NewProgress();
    try {
        p->GetChildProgressItems(0);
        FAIL() << "no error";
    } catch (const EListError &e) {
        // Before the first child the progress raises the error under its own method name, so the
        // text differs from the one expected further down.
        EXPECT_STREQ(e.what(), "TProgress.GetChildProgressItems");
    }
    // The returned pointer is not kept, so the child is released again at the end of this
    // statement. What remains is a progress whose list exists but is empty, and index 0 is now
    // refused by the list's range check.
    CreateChildProgress(p.Get());
    try {
        p->GetChildProgressItems(0);
        FAIL() << "no error";
    } catch (const EListError &e) {
        EXPECT_STREQ(e.what(), "List index out of bounds");
    }
}

} // namespace
} // namespace kelvara
