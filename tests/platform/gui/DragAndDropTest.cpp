/*
 * Drives a drag by hand and checks the exact order of the notifications it causes. TDragMachine
 * turns mouse positions on screen into enter, move, leave, drop and end calls, and the clients
 * append what they receive to one string owned by the fixture. Since source and targets share that
 * log, a single comparison covers both the order across clients and the coordinates. The targets
 * have different screen offsets, so a missing conversion would show up in the numbers.
 */
#include "platform/gui/DragAndDrop.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

// Writes what it hears into a shared log; its client area starts at `Offset` on screen.
class TLoggingClient : public TDragClient
{
public:
    TLoggingClient(std::string name, TPoint offset, std::string &log, bool accepts = true)
        : FName(std::move(name))
        , FOffset(offset)
        , FLog(log)
        , FAccepts(accepts)
    {}

    TPoint ScreenToClient(TPoint screen) const override
    {
        return {screen.X - FOffset.X, screen.Y - FOffset.Y};
    }
    bool DragOver(TDragClient &, TDragObject *object, TPoint pos, TDragState state) override
    {
        // Indexed by the enum's value, so the order of these words has to match that of
        // TDragState.
        static const char *const names[] = {"enter", "leave", "move"};
        Log(std::string(names[static_cast<int>(state)]) + At(pos)
            + (object != nullptr ? "+object" : ""));
        return FAccepts;
    }
    void DragDrop(TDragClient &, TDragObject *, TPoint pos) override { Log("drop" + At(pos)); }
    void EndDrag(TDragClient *target, TPoint pos) override
    {
        // A null target means nothing took the drop. The downcast holds because the clients in
        // these tests are all TLoggingClient objects.
        Log("end("
            + (target != nullptr ? static_cast<TLoggingClient *>(target)->FName
                                 : std::string("none"))
            + ")" + At(pos));
    }

private:
    static std::string At(TPoint p)
    {
        return "@" + std::to_string(p.X) + "," + std::to_string(p.Y);
    }
    void Log(const std::string &entry) { FLog += FName + ":" + entry + " "; }

    std::string FName;
    TPoint FOffset;
    std::string &FLog;
    bool FAccepts;
};

class DragAndDropTest : public ::testing::Test
{
protected:
    std::string FLog;
    TLoggingClient FSource{"s", {0, 0}, FLog};
    TLoggingClient FTarget{"t", {100, 0}, FLog};
    TLoggingClient FRefuses{"r", {200, 0}, FLog, false};
    // Declared last, so it is destroyed before the clients it may still point to.
    TDragMachine FDrag;
};

TEST_F(DragAndDropTest, StartsPastTheThresholdThenEntersMovesAndDrops)
{
    FDrag.BeginDrag(FSource, {10, 10}, false);
    FDrag.MouseMove({14, 6}, &FTarget); // 4 pixels: nothing yet
    EXPECT_EQ(FDrag.Phase(), TDragMachine::TPhase::Waiting);
    EXPECT_EQ(FLog, "");
    FDrag.MouseMove({110, 10}, &FTarget);
    FDrag.MouseMove({112, 11}, &FTarget);
    EXPECT_TRUE(FDrag.Accepted());
    FDrag.MouseUp({113, 12}, &FTarget);
    // The release first reports a move to the final position, then leaves the target before
    // dropping on it. The screen point 113,12 is 13,12 for a target at offset 100, and the
    // source's end call gets that converted point too.
    EXPECT_EQ(FLog,
              "t:enter@10,10 t:move@12,11 t:move@13,12 t:leave@13,12 t:drop@13,12 s:end(t)@13,12 ");
    EXPECT_EQ(FDrag.Phase(), TDragMachine::TPhase::None);
}

TEST_F(DragAndDropTest, EscapeAndRefusedDropsEndWithoutATarget)
{
    // An immediate drag with a target given enters it at once, without waiting for a mouse move.
    // Screen 0,0 is -100,0 for this target.
    FDrag.BeginDrag(
        FSource, {0, 0}, true, DefaultDragThreshold, std::make_unique<TDragObject>(), &FTarget);
    FDrag.Cancel();
    EXPECT_EQ(FLog, "t:enter@-100,0+object t:leave@-100,0+object s:end(none)@0,0 ");

    FLog.clear();
    FDrag.BeginDrag(FSource, {0, 0}, true);
    FDrag.MouseMove({150, 0}, &FTarget);
    // The old target hears its leave at the new mouse position, 250 - 100 = 150, before the new
    // one is entered at 250 - 200 = 50.
    FDrag.MouseMove({250, 0}, &FRefuses);
    EXPECT_FALSE(FDrag.Accepted());
    FDrag.MouseUp({251, 0}, &FRefuses);
    EXPECT_EQ(
        FLog,
        "t:enter@50,0 t:leave@150,0 r:enter@50,0 r:move@51,0 r:leave@51,0 s:end(none)@251,0 ");

    FLog.clear();
    FDrag.BeginDrag(FSource, {0, 0}, false);
    FDrag.MouseUp({1, 1}, &FTarget); // released before the drag began
    // The threshold was never passed, so the target hears nothing, but the source still gets its
    // end call.
    EXPECT_EQ(FLog, "s:end(none)@1,1 ");
}

TEST_F(DragAndDropTest, AControlGoingAwayLeavesTheDrag)
{
    FDrag.BeginDrag(FSource, {0, 0}, true, DefaultDragThreshold, nullptr, &FTarget);
    // A forgotten target gets no leave call, as it may be in the middle of its destruction. The
    // drag itself goes on and ends without a target.
    FDrag.Forget(FTarget);
    EXPECT_EQ(FDrag.Target(), nullptr);
    FDrag.MouseUp({5, 0}, nullptr);
    EXPECT_EQ(FLog, "t:enter@-100,0 s:end(none)@5,0 ");

    FLog.clear();
    FDrag.BeginDrag(FSource, {0, 0}, true, DefaultDragThreshold, nullptr, &FTarget);
    // Without its source the drag is over: the later release reaches neither the target nor the
    // source, and the log keeps just the first enter.
    FDrag.Forget(FSource);
    FDrag.MouseUp({5, 0}, &FTarget);
    EXPECT_EQ(FLog, "t:enter@-100,0 ");
    EXPECT_EQ(FDrag.Phase(), TDragMachine::TPhase::None);
}

} // namespace
} // namespace kelvara
