/*
 * Checks the attachment that ties a window to a subject and ends when either of them goes. Changes
 * are announced through the global event FormAttachementChanged; the fixture subscribes a log to
 * it, and the tests count the entries and look at their state. Attachments and event outlast a
 * single test, so the fixture's destructor first frees the attachments, while the log can still
 * receive their announcements, and then unsubscribes it.
 */
#include "ui/base/TFormAttachement.h"

#include "foundation/IHide.h"
#include "foundation/TInterfacedHideObject.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvara {
namespace {

// Records what FormAttachementChanged announced: the attachment and whether its Form was set.
struct TAttachmentChangeLog
{
    struct TEntry
    {
        TFormAttachement *Attachment;
        bool HasForm;
    };
    std::vector<TEntry> Entries;
    bool RemoveSelf = false;
    bool Raise = false;

    void Changed(TFormAttachement *attachment)
    {
        // Whether there is a form is noted during the call, because the attachment may be freed
        // soon afterwards and could not be asked later.
        Entries.push_back({attachment, attachment->Form() != nullptr});
        // Leaving comes before throwing, since the exception would skip it.
        if (RemoveSelf) {
            FormAttachementChanged().Remove(Handler());
        }
        if (Raise) {
            throw std::runtime_error("handler fails");
        }
    }
    TMultiCastEvent<TFormAttachement *>::THandler Handler()
    {
        // Each call builds a new handler from the same object and method. Remove therefore has to
        // match by these two, not by identity.
        return TMultiCastEvent<TFormAttachement *>::THandler(this, &TAttachmentChangeLog::Changed);
    }
};

class TFormAttachementTest : public ::testing::Test
{
protected:
    TFormAttachementTest() { FormAttachementChanged().Add(Log.Handler()); }
    ~TFormAttachementTest() override
    {
        FreeObjectAttachments();
        FormAttachementChanged().Remove(Log.Handler());
    }

    TComPtr<IInterface> Subject{CreateObject<TInterfacedHideObject>()->Self()};
    TAttachmentChangeLog Log;
};

TEST_F(TFormAttachementTest, DestroyingTheWindowFreesTheAttachmentAndAnnouncesFormNil)
{
    auto *attachment = TCustomObjectAttachment::GetFor<TFormAttachement>(Subject.Get());
    auto window = std::make_unique<QWidget>();
    int otherHandlerCalls = 0;
    // A foreign listener on the same signal, to show that the attachment's own clean-up leaves
    // other connections alone.
    QObject::connect(window.get(), &QObject::destroyed, [&] { ++otherHandlerCalls; });
    attachment->SetForm(window.get());
    attachment->SetForm(window.get()); // the same window: nothing to announce
    ASSERT_EQ(Log.Entries.size(), 1u);
    EXPECT_TRUE(Log.Entries[0].HasForm);

    window.reset();
    ASSERT_EQ(Log.Entries.size(), 2u);
    // Only the pointer's value is compared; the attachment has already been freed.
    EXPECT_EQ(Log.Entries[1].Attachment, attachment);
    EXPECT_FALSE(Log.Entries[1].HasForm);
    EXPECT_EQ(otherHandlerCalls, 1);
    TFormAttachement *found = nullptr;
    // Asked before GetFor, which creates an attachment when there is none and would hide the
    // result.
    EXPECT_FALSE(TCustomObjectAttachment::TryGetFor(Subject.Get(), found));
    EXPECT_EQ(TCustomObjectAttachment::GetFor<TFormAttachement>(Subject.Get())->Form(), nullptr);
}

TEST_F(TFormAttachementTest, ASubjectThatHidesFirstLeavesTheWindowOpenAndUnwatched)
{
    auto *attachment = TCustomObjectAttachment::GetFor<TFormAttachement>(Subject.Get());
    auto window = std::make_unique<QWidget>();
    attachment->SetForm(window.get());
    // Hiding the subject ends the attachment and makes the second entry. Destroying the window
    // afterwards must not add a third.
    Query<IHide>(Subject.Get())->Hide();
    ASSERT_EQ(Log.Entries.size(), 2u);
    EXPECT_FALSE(Log.Entries[1].HasForm);
    window.reset();
    EXPECT_EQ(Log.Entries.size(), 2u);
}

TEST_F(TFormAttachementTest, HandlersRemovedOrRaisingDuringAFiringDoNotDisturbIt)
{
    TAttachmentChangeLog leaving;
    leaving.RemoveSelf = true;
    leaving.Raise = true;
    TAttachmentChangeLog last;
    // Added between the fixture's log and the last one, so its leaving and its exception both fall
    // in the middle of a firing.
    FormAttachementChanged().Add(leaving.Handler());
    FormAttachementChanged().Add(last.Handler());

    auto *attachment = TCustomObjectAttachment::GetFor<TFormAttachement>(Subject.Get());
    QWidget window;
    attachment->SetForm(&window);
    // Fires a second time. The handler that left stays at one entry, while its neighbours on both
    // sides reach two.
    attachment->SetForm(nullptr);
    EXPECT_EQ(Log.Entries.size(), 2u);
    EXPECT_EQ(leaving.Entries.size(), 1u);
    EXPECT_EQ(last.Entries.size(), 2u);
    // The event outlives this local log, so it must not keep a handler to it; the other one has
    // removed itself.
    FormAttachementChanged().Remove(last.Handler());
}

TEST_F(TFormAttachementTest, ProgramEndWithAWindowStillAttachedDetachesIt)
{
    auto *attachment = TCustomObjectAttachment::GetFor<TFormAttachement>(Subject.Get());
    auto window = std::make_unique<QWidget>();
    attachment->SetForm(window.get());
    FreeObjectAttachments();
    ASSERT_EQ(Log.Entries.size(), 2u);
    EXPECT_FALSE(Log.Entries[1].HasForm);
    // The window outlives its attachment without reaching it.
    window.reset();
    EXPECT_EQ(Log.Entries.size(), 2u);
}

} // namespace
} // namespace kelvara
