/*
 * Works out which instruments are wired together by driving the detect lines of one coupling board
 * and looking at which other boards read a level. Discovery does this on temporary board objects
 * that TSearchBoards owns and grows each group from one board outwards; FormsOneCombination runs
 * the same search on a fixed list. IsCabledToBoards and UpdateCouplingChain take the boards of an
 * existing combination instead, the latter also deriving the order of the boards and from it the
 * clock, termination and pull-ups. The line levels are state shared by all boards on a cable, so a
 * reading means something only when it is known who drives.
 */
#include "instruments/combi/CoupledInstruments.h"

#include "instruments/combined/ICombiInstrument.h"
#include "instruments/combined/TI2CCoupler.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/rtl/Exception.h"

#include <deque>
#include <memory>
#include <utility>

namespace kelvara {

namespace {

// The indicator LEDs of a board.
constexpr std::int32_t LedNeighbourOnLine0 = 0;
constexpr std::int32_t LedSide0 = 1;
constexpr std::int32_t LedNeighbourOnLine1 = 2;
constexpr std::int32_t LedSide1 = 3;
constexpr std::int32_t LedInChain = 4;

std::int32_t NeighbourLed(std::int32_t line) noexcept
{
    return line == 0 ? LedNeighbourOnLine0 : LedNeighbourOnLine1;
}

std::int32_t SideLed(std::int32_t side) noexcept
{
    return side == 0 ? LedSide0 : LedSide1;
}

// Leaves the lines driven. The caller has to end that, by freeing the board in the search or
// through TReleaseLines for boards that live on.
void DriveBothLines(TI2CCoupler &board)
{
    for (std::int32_t line = 0; line <= 1; ++line) {
        board.SetDeviceDetectIsOutput(line, true);
        board.SetDeviceDetect(line, true);
    }
}

// Both lines are tried because a cable may arrive at either line of a board, whichever line the
// other end drives.
bool ReadsEitherLine(TI2CCoupler &board)
{
    return board.GetDeviceDetect(0) || board.GetDeviceDetect(1);
}

// The board objects a search makes, each with its instrument. A board that ends by itself
// (its host went away) leaves its entry nil; the rest are freed with the set, which releases
// their lines.
class TSearchBoards
{
public:
    // The instrument outlives the board in an entry, so the search can free a board and still put
    // its instrument into a group.
    struct TEntry
    {
        TComPtr<IInterface> Instrument;
        TI2CCoupler *Board = nullptr;
    };

    TSearchBoards() = default;
    TSearchBoards(const TSearchBoards &) = delete;
    TSearchBoards &operator=(const TSearchBoards &) = delete;
    ~TSearchBoards()
    {
        for (std::size_t i = 0; i < FEntries.size(); ++i) {
            Free(i);
        }
    }

    // Raises when no board object can be made for the host.
    void Open(const TComPtr<IInterface> &instrument, II2CHost *host)
    {
        // The entry is added before the board is made, so a failing insertion cannot leave a board
        // without an owner. If the constructor throws, the entry is taken out again and Count is
        // as before.
        FEntries.push_back({instrument, nullptr});
        try {
            FEntries.back().Board = new TI2CCoupler(host);
        } catch (...) {
            FEntries.pop_back();
            throw;
        }
        FEntries.back().Board->OnDestroy = TNotifyEvent(this, &TSearchBoards::BoardDestroyed);
    }
    // Can be called again for the same entry, which then does nothing. The handler is detached
    // before the delete so that BoardDestroyed is not run for a board freed here. The entry itself
    // stays, which keeps the indices held by the search valid.
    void Free(std::size_t index) noexcept
    {
        TI2CCoupler *board = std::exchange(FEntries[index].Board, nullptr);
        if (board) {
            board->OnDestroy = {};
            delete board;
        }
    }
    std::size_t Count() const noexcept { return FEntries.size(); }
    TEntry &operator[](std::size_t index) noexcept { return FEntries[index]; }

private:
    // Clearing the pointer prevents a second delete in Free; the entry is kept so that the other
    // indices do not shift.
    void BoardDestroyed(TObject *sender)
    {
        for (TEntry &entry : FEntries) {
            if (entry.Board == sender) {
                entry.Board = nullptr;
            }
        }
    }

    // A deque keeps the entries in place while boards are added.
    std::deque<TEntry> FEntries;
};

// Releases the lines of a combination's boards when it goes, level first, then direction.
class TReleaseLines
{
public:
    // The span is not a copy: the array of boards must outlive this object.
    explicit TReleaseLines(std::span<TI2CCoupler *const> boards)
        : FBoards(boards)
    {}
    TReleaseLines(const TReleaseLines &) = delete;
    TReleaseLines &operator=(const TReleaseLines &) = delete;
    ~TReleaseLines()
    {
        for (TI2CCoupler *board : FBoards) {
            if (!board) {
                continue;
            }
            for (std::int32_t line = 0; line <= 1; ++line) {
                try {
                    board->SetDeviceDetect(line, false);
                    board->SetDeviceDetectIsOutput(line, false);
                } catch (...) {
                    // The other boards are released all the same.
                }
            }
        }
    }

private:
    std::span<TI2CCoupler *const> FBoards;
};

} // namespace

std::vector<TInstrumentGroup> DiscoverCoupledInstruments(std::uint8_t aKinds)
{
    return DiscoverCoupledInstruments(aKinds,
                                      GetDeviceList().GetOpenDevices({TDeviceKind::dkScope}));
}

std::vector<TInstrumentGroup> DiscoverCoupledInstruments(std::uint8_t aKinds,
                                                         const TInstrumentGroup &aInstruments)
{
    TInstrumentGroup candidates;
    TInstrumentGroup demos;
    for (const TComPtr<IInterface> &instrument : aInstruments) {
        if (!instrument || !Supports<ICoupling>(instrument.Get())
            || Supports<ICombiInstrument>(instrument.Get())) {
            continue;
        }
        (Supports<IDemoInstrument>(instrument.Get()) ? demos : candidates).push_back(instrument);
    }

    std::vector<TInstrumentGroup> boardGroups;
    TSearchBoards boards;
    // A search for Loose alone needs the boards too: an instrument leaves the candidates once its
    // board is opened, and only what remains there counts as loose.
    if ((aKinds & (coupled_kinds::Boards | coupled_kinds::Loose)) != 0) {
        // Runs backwards so that erasing an entry does not shift those still to be visited.
        // Instruments A, B, C with boards are therefore opened as C, B, A.
        for (std::size_t i = candidates.size(); i-- > 0;) {
            const TComPtr<II2CHost> host = Query<II2CHost>(candidates[i]);
            if (!host || !TI2CCoupler::Present(host.Get())) {
                continue;
            }
            try {
                boards.Open(candidates[i], host.Get());
            } catch (const Exception &) {
                continue;
            }
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Boards that see a driven line before any is driven here are cabled to something
        // outside the search.
        std::vector<std::size_t> remaining;
        for (std::size_t i = 0; i < boards.Count(); ++i) {
            if (boards[i].Board && !ReadsEitherLine(*boards[i].Board)) {
                remaining.push_back(i);
            }
        }
        // Each round starts a group with the board opened last, which is the earliest in the list.
        // A single board left over has no partner and ends the search.
        while (remaining.size() > 1) {
            std::vector<std::size_t> group{remaining.back()};
            remaining.pop_back();
            DriveBothLines(*boards[group.front()].Board);
            // Repeats until a full pass adds nothing, because each board that joins drives its own
            // lines and can reveal further ones. In a row A-B-C, driving A shows only B; if C was
            // tested before B in that pass, it is found in the next.
            for (bool added = true; added;) {
                added = false;
                for (std::size_t r = remaining.size(); r-- > 0;) {
                    TI2CCoupler *board = boards[remaining[r]].Board;
                    if (board && ReadsEitherLine(*board)) {
                        group.push_back(remaining[r]);
                        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(r));
                        DriveBothLines(*board);
                        added = true;
                    }
                }
            }
            TInstrumentGroup instruments;
            for (const std::size_t index : group) {
                boards.Free(index);
                instruments.push_back(boards[index].Instrument);
            }
            // A board without a partner forms no group, and its instrument does not become loose
            // either, since it has already left the candidates.
            if (instruments.size() > 1) {
                boardGroups.push_back(std::move(instruments));
            }
        }
    }

    std::vector<TInstrumentGroup> groups;
    if ((aKinds & coupled_kinds::Boards) != 0) {
        groups = std::move(boardGroups);
    }
    if ((aKinds & coupled_kinds::Loose) != 0 && candidates.size() > 1) {
        groups.push_back(std::move(candidates));
    }
    if ((aKinds & coupled_kinds::Demo) != 0 && demos.size() > 1) {
        groups.push_back(std::move(demos));
    }
    return groups;
}

bool FormsOneCombination(const TInstrumentGroup &aInstruments, std::uint8_t aKinds)
{
    // Refuses an unfit item before any board is opened.
    for (const TComPtr<IInterface> &item : aInstruments) {
        if (!item || !Supports<ICoupling>(item.Get()) || Supports<ICombiInstrument>(item.Get())) {
            return false;
        }
    }
    const std::vector<TInstrumentGroup> groups = DiscoverCoupledInstruments(aKinds, aInstruments);
    // Both tests are needed: of three instruments with two cabled together, the search gives one
    // group of 2, not 3, so the answer is false. An empty list or a single instrument gives no
    // group and is false as well.
    return groups.size() == 1 && groups.front().size() == aInstruments.size();
}

bool IsCabledToBoards(II2CHost *aI2CHost, std::span<TI2CCoupler *const> aBoards)
{
    std::unique_ptr<TI2CCoupler> board;
    try {
        board = std::make_unique<TI2CCoupler>(aI2CHost);
    } catch (const Exception &) {
        return false;
    }
    // A level present before aBoards are driven comes from elsewhere and would make the final
    // reading meaningless.
    if (ReadsEitherLine(*board)) {
        return false;
    }
    // Made before the first line is driven, so that an exception halfway through the loop still
    // releases the boards. It is also destroyed before the temporary board, after the result has
    // been read.
    const TReleaseLines release(aBoards);
    for (TI2CCoupler *member : aBoards) {
        if (member) {
            DriveBothLines(*member);
        }
    }
    return ReadsEitherLine(*board);
}

std::int32_t UpdateCouplingChain(std::span<TI2CCoupler *const> aBoards,
                                 std::span<const TComPtr<IInstrument>> aMembers)
{
    // Member indices of the boards not yet placed in the chain; nil boards never enter, so the
    // board lambda can dereference without a test.
    std::vector<std::int32_t> open;
    for (std::size_t i = 0; i < aBoards.size(); ++i) {
        if (aBoards[i]) {
            open.push_back(static_cast<std::int32_t>(i));
        }
    }
    const auto board = [&](std::int32_t index) -> TI2CCoupler & {
        return *aBoards[static_cast<std::size_t>(index)];
    };
    if (open.empty()) {
        return -1;
    }
    if (open.size() == 1) {
        board(open.front()).Reset();
        board(open.front()).SetLED(LedInChain, true);
        return open.front();
    }
    for (const std::int32_t index : open) {
        board(index).Reset();
    }
    std::deque<std::int32_t> chain{open.front()};
    open.erase(open.begin());

    for (std::int32_t direction = 0; direction <= 1; ++direction) {
        std::int32_t line = direction;
        for (bool joined = true; joined && !open.empty();) {
            joined = false;
            const std::int32_t end = direction == 0 ? chain.front() : chain.back();
            board(end).SetDeviceDetectIsOutput(line, true);
            board(end).SetDeviceDetect(line, true);
            std::int32_t nextLine = line;
            for (std::size_t o = 0; o < open.size() && !joined; ++o) {
                const std::int32_t candidate = open[o];
                for (std::int32_t k = 0; k <= 1; ++k) {
                    if (!board(candidate).GetDeviceDetect(k)) {
                        continue;
                    }
                    board(end).SetLED(NeighbourLed(line), true);
                    board(candidate).SetLED(NeighbourLed(k), true);
                    if (direction == 0) {
                        chain.push_front(candidate);
                    } else {
                        chain.push_back(candidate);
                    }
                    open.erase(open.begin() + static_cast<std::ptrdiff_t>(o));
                    nextLine = 1 - k;
                    joined = true;
                    break;
                }
            }
            // Undone before the next step, so that the next reading can only stem from the new end
            // of the chain.
            board(end).SetDeviceDetectIsOutput(line, false);
            board(end).SetDeviceDetect(line, false);
            line = nextLine;
        }
    }

    for (const std::int32_t index : chain) {
        board(index).SetLED(LedInChain, true);
    }
    const std::int32_t first = chain.front();
    const std::int32_t last = chain.back();
    std::int32_t clockBoard = -1;
    std::int32_t pullUpEnd = first;
    std::int32_t terminationEnd = last;
    // Lights the LED of the first side with an extension and stops there, even if both sides have
    // one.
    const auto takeExtension = [&](std::int32_t index) {
        for (std::int32_t side = 0; side <= 1; ++side) {
            if (board(index).GetExtensionConnected(side)) {
                board(index).SetLED(SideLed(side), true);
                return true;
            }
        }
        return false;
    };
    if (takeExtension(first)) {
        clockBoard = first;
    }
    // Tested after the first board, so the last one wins when both ends have an extension: it
    // becomes clock board and gets the pull-ups, and the termination moves to the first. With an
    // extension at the first end or at none, the pull-ups are at the first and the termination at
    // the last.
    if (takeExtension(last)) {
        clockBoard = last;
        pullUpEnd = last;
        terminationEnd = first;
    }
    board(terminationEnd).SetBusResistorEnabled(true);
    if (clockBoard < 0) {
        board(first).SetClockOutputEnabled(true);
        for (std::int32_t side = 0; side <= 1; ++side) {
            if (board(first).GetLED(NeighbourLed(side))) {
                board(first).SetLED(SideLed(side), true);
                break;
            }
        }
    }
    const std::int32_t clockMaster = clockBoard >= 0 ? clockBoard : first;
    for (std::size_t i = 0; i < aMembers.size(); ++i) {
        if (!aMembers[i]) {
            continue;
        }
        // Only without an extension does a member run on its internal clock, namely the first of
        // the chain. With one, even the clock master takes the external clock.
        const TClockSource source = clockBoard < 0 && static_cast<std::int32_t>(i) == first
                                        ? TClockSource::csInternal
                                        : TClockSource::csExternalDifferential;
        for (const TComPtr<IInstrumentSettings> &settings :
             {aMembers[i]->GetCurrentInstrumentSettings(),
              aMembers[i]->GetNextInstrumentSettings()}) {
            if (settings) {
                settings->SetClockSource(source);
            }
        }
    }
    board(pullUpEnd).SetPullUpsEnabled(true);
    return clockMaster;
}

} // namespace kelvara
