#include "instruments/combi/CoupledInstruments.h"

#include "common/RangeVariant.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/combi/CabledBoardsFake.h"
#include "instruments/combined/TI2CCoupler.h"
#include "instruments/combined/TI2CPipeManager.h"
#include "instruments/devicelist/TDeviceList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kelvara::test {
namespace {

struct CoupledInstrumentsTest : TextTablesFixture
{
    TCableBench Bench;
    std::vector<TComPtr<IInterface>> Holds;
    std::vector<TCabledInstrument *> Instruments;

    CoupledInstrumentsTest() { RegisterRangeVariantType(); }

    ~CoupledInstrumentsTest() override
    {
        Holds.clear();
        FreeI2CPipeManager();
    }

    // An instrument with a board of its own (board < 0: without a board).
    TComPtr<IInterface> Instrument(std::ptrdiff_t board)
    {
        auto *instrument = CreateObject<TCabledInstrument>(&Bench, board);
        Instruments.push_back(instrument);
        Holds.push_back(instrument->Self());
        return Holds.back();
    }
    // n instruments with boards 0..n-1.
    std::vector<TComPtr<IInterface>> Boarded(std::size_t n)
    {
        std::vector<TComPtr<IInterface>> result;
        for (std::size_t i = 0; i < n; ++i) {
            result.push_back(Instrument(static_cast<std::ptrdiff_t>(Bench.AddBoard())));
        }
        return result;
    }
    template <class T>
    TComPtr<IInterface> Other()
    {
        Holds.push_back(CreateObject<T>()->Self());
        return Holds.back();
    }
    // A search leaves no line driven and no board object (no pipe) behind.
    void ExpectClean() const
    {
        EXPECT_FALSE(Bench.AnyLineDriven());
        EXPECT_EQ(GetI2CPipeManager().HostCount(), 0u);
    }
};

using TGroups = std::vector<TInstrumentGroup>;

// The groups with the members of each in ascending order of their addresses, for
// comparisons that do not depend on the order within a group.
TGroups Sorted(TGroups groups)
{
    for (auto &group : groups) {
        std::sort(group.begin(), group.end(), [](const auto &a, const auto &b) {
            return a.Get() < b.Get();
        });
    }
    return groups;
}

TEST_F(CoupledInstrumentsTest, CabledBoardsFormOneGroupWhateverTheListOrder)
{
    // A-B-C in a line: A line 1 to B line 0, B line 1 to C line 0.
    const auto abc = Boarded(3);
    Bench.Cable(0, 1, 1, 0);
    Bench.Cable(1, 1, 2, 0);
    std::vector<std::size_t> order{0, 1, 2};
    do {
        TInstrumentGroup list;
        for (const std::size_t i : order) {
            list.push_back(abc[i]);
        }
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1])
                     + std::to_string(order[2]));
        EXPECT_EQ(Sorted(DiscoverCoupledInstruments(coupled_kinds::Boards, list)), Sorted({abc}));
        EXPECT_TRUE(DiscoverCoupledInstruments(coupled_kinds::Loose, list).empty());
        ExpectClean();
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(CoupledInstrumentsTest, GroupsByKind)
{
    // Boards 0 and 1 are cabled, board 2 is not; board 3 sees a line driven from outside
    // the search; board 4 answers but is not a coupling board.
    const auto boarded = Boarded(5);
    Bench.Cable(0, 0, 1, 1);
    const std::size_t outside = Bench.AddBoard();
    Bench.Cable(3, 0, outside, 1);
    Bench.Boards[outside].Registers[7] = 0xFD;
    Bench.Boards[outside].Registers[3] = 0x02;
    Bench.Boards[4].Identification = 0x70;
    const auto loose1 = Instrument(-1);
    const auto loose2 = Instrument(-1);
    const auto demo1 = Other<TDemoLike>();
    const auto demo2 = Other<TDemoLike>();
    const TInstrumentGroup all{demo1,
                               boarded[0],
                               loose1,
                               Other<TCombiLike>(),
                               boarded[2],
                               boarded[3],
                               boarded[4],
                               demo2,
                               boarded[1],
                               loose2,
                               Other<TInterfacedHideObject>()};
    struct TCase
    {
        std::uint8_t Kinds;
        TGroups Groups;
    };
    const TCase cases[] = {
        {coupled_kinds::Boards, {{boarded[0], boarded[1]}}},
        // The board that is not a coupling board counts as none.
        {coupled_kinds::Loose, {{loose1, boarded[4], loose2}}},
        {coupled_kinds::Demo, {{demo1, demo2}}},
        {coupled_kinds::All,
         {{boarded[0], boarded[1]}, {loose1, boarded[4], loose2}, {demo1, demo2}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kinds));
        EXPECT_EQ(Sorted(DiscoverCoupledInstruments(c.Kinds, all)), Sorted(c.Groups));
        for (std::size_t b = 0; b < boarded.size(); ++b) {
            EXPECT_FALSE(Bench.Drives(b, 0) || Bench.Drives(b, 1)) << b;
        }
        EXPECT_EQ(GetI2CPipeManager().HostCount(), 0u);
    }
    // The loose and demonstration groups keep the list order.
    const TGroups groups =
        DiscoverCoupledInstruments(coupled_kinds::Loose | coupled_kinds::Demo, all);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (TInstrumentGroup{loose1, boarded[4], loose2}));
    EXPECT_EQ(groups[1], (TInstrumentGroup{demo1, demo2}));
}

TEST_F(CoupledInstrumentsTest, SingleMembersMakeNoGroup)
{
    const auto boarded = Boarded(1);
    const auto loose = Instrument(-1);
    EXPECT_TRUE(DiscoverCoupledInstruments(coupled_kinds::All, {boarded[0], loose}).empty());
    EXPECT_TRUE(DiscoverCoupledInstruments(coupled_kinds::All, {Other<TDemoLike>()}).empty());
    EXPECT_TRUE(DiscoverCoupledInstruments(coupled_kinds::All, {}).empty());
    ExpectClean();
}

// A device-list item that opens a device made beforehand, as the kinds given.
class TPreparedItem final : public TCustomDeviceListItem
{
public:
    TPreparedItem(TDeviceKinds kinds, TComPtr<IInterface> device)
        : FDevice(std::move(device))
    {
        FKinds = kinds;
    }

protected:
    TComPtr<IInterface> CreateDevice() override { return FDevice; }

private:
    TComPtr<IInterface> FDevice;
};

TEST_F(CoupledInstrumentsTest, WithoutAListTheOpenOscilloscopesAreSearched)
{
    const auto first = Instrument(-1);
    const auto other = Instrument(-1);
    const auto second = Instrument(-1);
    for (const auto &[kinds, device] : {std::pair{TDeviceKinds{TDeviceKind::dkScope}, first},
                                        std::pair{TDeviceKinds{TDeviceKind::dkGenerator}, other},
                                        std::pair{TDeviceKinds{TDeviceKind::dkScope}, second}}) {
        auto item = std::make_unique<TPreparedItem>(kinds, device);
        item->Open();
        GetDeviceList().Add(std::move(item));
    }
    EXPECT_EQ(DiscoverCoupledInstruments(coupled_kinds::Loose), (TGroups{{first, second}}));
    FreeDeviceList();
}

// Boards of a combination, in member order, held by the test.
struct TBoardObjects
{
    std::vector<std::unique_ptr<TI2CCoupler>> Owned;
    std::vector<TI2CCoupler *> Boards;

    void Add(IInterface *instrument)
    {
        if (!instrument) {
            Boards.push_back(nullptr);
            return;
        }
        Owned.push_back(std::make_unique<TI2CCoupler>(Query<II2CHost>(instrument).Get()));
        Boards.push_back(Owned.back().get());
    }
};

TEST_F(CoupledInstrumentsTest, AdjacencyOfANewBoard)
{
    const auto boards = Boarded(4);
    Bench.Cable(1, 1, 2, 0); // member 1 to the new board
    Bench.Cable(0, 1, 1, 0);
    TBoardObjects members;
    members.Add(boards[0].Get());
    members.Add(nullptr);
    members.Add(boards[1].Get());
    const auto host = [&](std::size_t i) { return Query<II2CHost>(boards[i]); };
    EXPECT_TRUE(IsCabledToBoards(host(2).Get(), members.Boards));
    // The members release level first, then direction, line by line.
    const std::vector<std::string> &log = Bench.Boards[1].Log;
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"3 2", "7 253", "3 0", "7 255"}));
    EXPECT_FALSE(IsCabledToBoards(host(3).Get(), members.Boards));
    EXPECT_FALSE(IsCabledToBoards(Query<II2CHost>(Instrument(-1)).Get(), members.Boards));
    // A board of the combination itself cannot be opened a second time.
    EXPECT_FALSE(IsCabledToBoards(host(0).Get(), members.Boards));
    EXPECT_FALSE(Bench.AnyLineDriven());
    EXPECT_EQ(GetI2CPipeManager().HostCount(), 2u);
    // A new board that already sees a driven line is not taken.
    Bench.Cable(3, 0, 2, 1);
    Bench.Boards[2].Registers[7] = 0xFD;
    Bench.Boards[2].Registers[3] = 0x02;
    EXPECT_FALSE(IsCabledToBoards(host(3).Get(), members.Boards));
}

struct TChainCase
{
    const char *Name;
    std::array<bool, 2> ExtensionC; // the chain's first board
    std::array<bool, 2> ExtensionB; // the chain's last board
    std::int32_t ClockMaster;
    std::int32_t PullUps;
    std::int32_t BusResistor;
    bool ClockOutputAtC;
    TClockSource SourceOfC;
    // LEDs 0..4 of members A, B, C as bit masks.
    std::array<int, 3> Leds;
};

TEST_F(CoupledInstrumentsTest, ChainEndsDecideClockTerminationAndPullUps)
{
    // Members A, B, C (indices 0, 1, 2) cabled as C-A-B: C line 1 to A line 0, A line 1 to
    // B line 0. The chain grows from A.
    const auto x = TClockSource::csExternalDifferential;
    const TChainCase cases[] = {
        {"no extension",
         {false, false},
         {false, false},
         2,
         2,
         1,
         true,
         TClockSource::csInternal,
         {0x15, 0x11, 0x1C}},
        {"both ends", {false, true}, {true, false}, 1, 1, 2, false, x, {0x15, 0x13, 0x1C}},
        {"first end", {true, false}, {false, false}, 2, 2, 1, false, x, {0x15, 0x11, 0x16}},
        {"last end", {false, false}, {false, true}, 1, 1, 2, false, x, {0x15, 0x19, 0x14}},
    };
    for (const TChainCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Bench = {};
        Holds.clear();
        FreeI2CPipeManager();
        const auto abc = Boarded(3);
        Bench.Cable(2, 1, 0, 0);
        Bench.Cable(0, 1, 1, 0);
        Bench.Boards[2].Extension = c.ExtensionC;
        Bench.Boards[1].Extension = c.ExtensionB;
        TBoardObjects boards;
        std::vector<TComPtr<IInstrument>> members;
        for (const auto &instrument : abc) {
            boards.Add(instrument.Get());
            members.push_back(Query<IInstrument>(instrument));
        }
        EXPECT_EQ(UpdateCouplingChain(boards.Boards, members), c.ClockMaster);
        for (std::int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TI2CCoupler &board = *boards.Boards[static_cast<std::size_t>(i)];
            EXPECT_EQ(board.GetPullUpsEnabled(), i == c.PullUps);
            EXPECT_EQ(board.GetBusResistorEnabled(), i == c.BusResistor);
            EXPECT_EQ(board.GetClockOutputEnabled(), i == 2 && c.ClockOutputAtC);
            int leds = 0;
            for (std::int32_t led = 0; led < 5; ++led) {
                leds |= board.GetLED(led) ? 1 << led : 0;
            }
            EXPECT_EQ(leds, c.Leds[static_cast<std::size_t>(i)]);
            const TClockSource expected = i == 2 ? c.SourceOfC : x;
            EXPECT_EQ(members[static_cast<std::size_t>(i)]
                          ->GetCurrentInstrumentSettings()
                          ->GetClockSource(),
                      expected);
            EXPECT_EQ(
                members[static_cast<std::size_t>(i)]->GetNextInstrumentSettings()->GetClockSource(),
                expected);
        }
        EXPECT_FALSE(Bench.AnyLineDriven());
    }
}

TEST_F(CoupledInstrumentsTest, ChainLeavesOutMissingAndUncabledBoards)
{
    // Member 1 lost its board, member 3 is not cabled; members 0 and 2 are.
    const auto boarded = Boarded(4);
    Bench.Cable(0, 1, 2, 0);
    TBoardObjects boards;
    std::vector<TComPtr<IInstrument>> members;
    for (std::size_t i = 0; i < 4; ++i) {
        boards.Add(i == 1 ? nullptr : boarded[i].Get());
        members.push_back(Query<IInstrument>(boarded[i]));
    }
    Bench.Boards[1].Log.clear();
    EXPECT_EQ(UpdateCouplingChain(boards.Boards, members), 0);
    EXPECT_TRUE(Bench.Boards[1].Log.empty());
    EXPECT_TRUE(boards.Boards[0]->GetLED(4));
    EXPECT_TRUE(boards.Boards[2]->GetLED(4));
    EXPECT_FALSE(boards.Boards[3]->GetLED(4));
    EXPECT_TRUE(boards.Boards[2]->GetBusResistorEnabled());
    EXPECT_TRUE(boards.Boards[0]->GetPullUpsEnabled());
    EXPECT_EQ(members[0]->GetNextInstrumentSettings()->GetClockSource(), TClockSource::csInternal);

    // A single board: reset, LED 4, nothing else; no clock source is written.
    EXPECT_EQ(Instruments[3]->Value(TSettingsGroup::sgNext, -1, 20), 4);
    std::vector<TI2CCoupler *> single{nullptr, boards.Boards[3]};
    const std::vector<TComPtr<IInstrument>> two{members[1], members[3]};
    Instruments[3]->Value(TSettingsGroup::sgNext, -1, 20) = 0;
    EXPECT_EQ(UpdateCouplingChain(single, two), 1);
    EXPECT_TRUE(boards.Boards[3]->GetLED(4));
    EXPECT_FALSE(boards.Boards[3]->GetPullUpsEnabled());
    EXPECT_FALSE(boards.Boards[3]->GetClockOutputEnabled());
    EXPECT_EQ(Instruments[3]->Value(TSettingsGroup::sgNext, -1, 20), 0);
    EXPECT_EQ(UpdateCouplingChain({}, {}), -1);
    std::vector<TI2CCoupler *> none{nullptr};
    EXPECT_EQ(UpdateCouplingChain(none, {}), -1);
}

} // namespace
} // namespace kelvara::test
