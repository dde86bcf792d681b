/*
 * Checks that remembered values belong to one object: a memory is made on first use, found again
 * by the object's pointer, and dropped when the object hides or FreeScopeValueMemories empties the
 * list. ScopeDataSizeMemoryFor creates what is absent, while FindScopeDataSizeMemory only looks,
 * so the tests use the latter to prove that a memory is gone.
 */
#include "ui/instrument/core/TCustomScopeValueMemory.h"

#include "foundation/IHide.h"
#include "instruments/demo/DemoScopeTestSupport.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class ScopeValueMemoryTest : public test::DemoScopeFixture
{
protected:
    // The list outlives a single test, so it is emptied here, before the base fixture's destructor
    // runs.
    ~ScopeValueMemoryTest() override { FreeScopeValueMemories(); }
};

TEST_F(ScopeValueMemoryTest, OneMemoryPerObject)
{
    MakeScope(u"CS31");
    TComPtr<IScopeHW> first = Query<IScopeHW>(ScopeHold);
    TComPtr<IScopeHW> channel = Query<IScopeHW>(Scope->GetChannel(0));
    TScopeDataSizeMemory &memory = ScopeDataSizeMemoryFor(first.Get());
    memory.BackupDataSize = 5000;
    EXPECT_EQ(&ScopeDataSizeMemoryFor(first.Get()), &memory);
    EXPECT_NE(&ScopeDataSizeMemoryFor(channel.Get()), &memory);
    // Null has a memory of its own, the same on each call and separate from the scope's.
    EXPECT_EQ(&ScopeDataSizeMemoryFor(nullptr), &ScopeDataSizeMemoryFor(nullptr));
    EXPECT_NE(&ScopeDataSizeMemoryFor(nullptr), &memory);
    EXPECT_EQ(ScopeDataSizeMemoryFor(first.Get()).BackupDataSize, 5000);
}

TEST_F(ScopeValueMemoryTest, HidingObjectFreesItsMemory)
{
    MakeScope(u"CS31");
    TComPtr<IScopeHW> scope = Query<IScopeHW>(ScopeHold);
    ScopeDataSizeMemoryFor(scope.Get()).BackupDataSize = 5000;
    Query<IHide>(ScopeHold)->Hide();
    EXPECT_EQ(FindScopeDataSizeMemory(scope.Get()), nullptr);
    // A new binding starts with nothing remembered.
    EXPECT_EQ(ScopeDataSizeMemoryFor(scope.Get()).BackupDataSize, 0);
}

TEST_F(ScopeValueMemoryTest, MemoryFreedAfterTheListLeavesItAlone)
{
    MakeScope(u"CS31");
    TComPtr<IScopeHW> scope = Query<IScopeHW>(ScopeHold);
    ScopeDataSizeMemoryFor(scope.Get());
    FreeScopeValueMemories();
    EXPECT_EQ(FindScopeDataSizeMemory(scope.Get()), nullptr);
    // Hiding now reaches no memory; the list is made again on the next use.
    Query<IHide>(ScopeHold)->Hide();
    EXPECT_EQ(ScopeDataSizeMemoryFor(scope.Get()).BackupDataSize, 0);
}

} // namespace
} // namespace kelvara
