/*
 * Checks how attachments are found, made and freed for a subject object, with gAttachments
 * counting the live ones. GetFor returns a listed attachment that fits the class and subject or
 * makes one, while TryGetFor looks without making any. Listed attachments go when the subject
 * hides, when their user deletes them, or in TearDown through FreeObjectAttachments, so each test
 * must leave behind nothing that this call cannot reach.
 */
#include "foundation/TCustomObjectAttachment.h"

#include "FoundationFakes.h"
#include "foundation/IHide.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::gAlive;
using test::IProbe;
using test::TProbe;

int gAttachments = 0;

class TCountedAttachment : public TCustomObjectAttachment
{
public:
    explicit TCountedAttachment(IInterface *subject)
        : TCustomObjectAttachment(subject)
    {
        ++gAttachments;
    }
    ~TCountedAttachment() override { --gAttachments; }
};

class TDerivedAttachment : public TCountedAttachment
{
public:
    using TCountedAttachment::TCountedAttachment;
};

class TOtherAttachment : public TCountedAttachment
{
public:
    using TCountedAttachment::TCountedAttachment;
};

class TCustomObjectAttachmentTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The attachments are freed while A and B still live, so a zero count proves the explicit
        // call and not the hide that comes with the probes' last release.
        FreeObjectAttachments();
        EXPECT_EQ(gAttachments, 0);
        A = nullptr;
        B = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TComPtr<IProbe> A{CreateObject<TProbe>()};
    TComPtr<IProbe> B{CreateObject<TProbe>()};
};

TEST_F(TCustomObjectAttachmentTest, OneAttachmentPerClassAndSubjectWhicheverInterfaceAsks)
{
    auto *first = TCustomObjectAttachment::GetFor<TCountedAttachment>(A.Get());
    // The query gives a different interface of the same object. Both requests must be reduced to
    // the object's identity, or a second attachment would be made here.
    auto *again = TCustomObjectAttachment::GetFor<TCountedAttachment>(Query<IHide>(A.Get()).Get());
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->Subject(), Identity(A.Get()).Get());

    auto *forB = TCustomObjectAttachment::GetFor<TCountedAttachment>(B.Get());
    EXPECT_NE(forB, first);
    EXPECT_EQ(gAttachments, 2);
}

TEST_F(TCustomObjectAttachmentTest, ClassesAreKeptApartButABaseFindsItsDescendants)
{
    auto *derived = TCustomObjectAttachment::GetFor<TDerivedAttachment>(A.Get());
    auto *other = TCustomObjectAttachment::GetFor<TOtherAttachment>(A.Get());
    EXPECT_NE(static_cast<TCountedAttachment *>(derived), other);
    // The first listed one that is a TCountedAttachment.
    EXPECT_EQ(TCustomObjectAttachment::GetFor<TCountedAttachment>(A.Get()), derived);
    EXPECT_EQ(gAttachments, 2);

    TDerivedAttachment *found = nullptr;
    // A failed lookup leaves the pointer null and makes nothing, which is why the count is still 2
    // at the end.
    EXPECT_FALSE(TCustomObjectAttachment::TryGetFor(B.Get(), found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(TCustomObjectAttachment::TryGetFor(A.Get(), found));
    EXPECT_EQ(found, derived);
    EXPECT_EQ(gAttachments, 2);
}

TEST_F(TCustomObjectAttachmentTest, DirectlyMadeAttachmentsAreNotListed)
{
    // The constructor alone does not list the object, so the test owns it and must delete it
    // before TearDown counts.
    auto *direct = new TCountedAttachment(A.Get());
    TCountedAttachment *found = nullptr;
    EXPECT_FALSE(TCustomObjectAttachment::TryGetFor(A.Get(), found));
    auto *listed = TCustomObjectAttachment::GetFor<TCountedAttachment>(A.Get());
    EXPECT_NE(listed, direct);
    delete direct;
    EXPECT_EQ(TCustomObjectAttachment::GetFor<TCountedAttachment>(A.Get()), listed);
}

TEST_F(TCustomObjectAttachmentTest, TheSubjectsHideFreesItsAttachments)
{
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    TCustomObjectAttachment::GetFor<TCountedAttachment>(probe.Get());
    TCustomObjectAttachment::GetFor<TOtherAttachment>(probe.Get());
    TCustomObjectAttachment::GetFor<TCountedAttachment>(A.Get());
    EXPECT_EQ(gAttachments, 3);

    Query<IHide>(probe.Get())->Hide();
    // Both attachments of probe are gone, whatever their class, and the one for A stays: 3 - 2 =
    // 1.
    EXPECT_EQ(gAttachments, 1);
    // The object lives on after its hide: a new request makes a new attachment.
    auto *renewed = TCustomObjectAttachment::GetFor<TCountedAttachment>(probe.Get());
    EXPECT_EQ(gAttachments, 2);
    EXPECT_EQ(renewed->Subject(), Identity(probe.Get()).Get());

    // The last release hides the object too, which frees the renewed attachment without a call to
    // Hide.
    probe = nullptr;
    EXPECT_EQ(gAttachments, 1);
}

TEST_F(TCustomObjectAttachmentTest, AnAttachmentFreedByItsUserLeavesTheList)
{
    // Deleting must also take the entry off the list, or the lookup below would return a dangling
    // pointer.
    delete TCustomObjectAttachment::GetFor<TCountedAttachment>(A.Get());
    EXPECT_EQ(gAttachments, 0);
    TCountedAttachment *found = nullptr;
    EXPECT_FALSE(TCustomObjectAttachment::TryGetFor(A.Get(), found));
}

} // namespace
} // namespace kelvara
