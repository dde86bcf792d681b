#pragma once

#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/com/TComPtr.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

class II2CHost;
class TI2CCoupler;

// The kinds of groups a search for coupled instruments looks for; they combine.
namespace coupled_kinds {
// Instruments whose coupling boards are cabled to each other.
inline constexpr std::uint8_t Boards = 1;
// Instruments without a coupling board.
inline constexpr std::uint8_t Loose = 2;
// Demonstration oscilloscopes.
inline constexpr std::uint8_t Demo = 4;
inline constexpr std::uint8_t All = 7;
} // namespace coupled_kinds

using TInstrumentGroup = std::vector<TComPtr<IInterface>>;

// The groups of instruments that can measure as one, each of at least two instruments:
// first the groups whose boards are cabled together (Boards), in the order they were found,
// then all instruments without a board (Loose), then all demonstration oscilloscopes (Demo).
// Only instruments with a classic coupling that are not combined instruments take part. An
// instrument whose board already reads a driven detect line before the search drives one
// (cabled to something outside the search) is in no group, and a board that cannot be
// opened counts as none. The search leaves no line driven and no board object behind,
// whichever way it ends. Without a list it looks at the open oscilloscopes of the device
// list. Main thread.
std::vector<TInstrumentGroup> DiscoverCoupledInstruments(std::uint8_t aKinds);
std::vector<TInstrumentGroup> DiscoverCoupledInstruments(std::uint8_t aKinds,
                                                         const TInstrumentGroup &aInstruments);

// Whether the instruments can measure as one: each can couple and is no combined instrument,
// and the search of aKinds among them forms exactly one group of all of them. Leaves
// nothing behind, as the search does.
bool FormsOneCombination(const TInstrumentGroup &aInstruments, std::uint8_t aKinds);

// Whether the board on aI2CHost is cabled to one of aBoards (a combination's boards in
// member order; nil entries, boards that went away, are skipped): false when no board object
// can be made for the host or its board already reads a driven line. Every board of aBoards
// is released again and the new board object is gone when it returns.
bool IsCabledToBoards(II2CHost *aI2CHost, std::span<TI2CCoupler *const> aBoards);

// Orders a combination's boards (member order, aMembers at the same indices) into a chain
// and sets it up: indicators, the clock board and clock output, the bus resistor at the
// termination end, the pull-ups at the other end, and the clock source of every member's
// current and next settings. A member whose board is nil stays outside the chain and its
// board is not driven. Answers the member index of the clock master: -1 without boards,
// the board's index for a single board (which is reset and shows LED 4, nothing more).
std::int32_t UpdateCouplingChain(std::span<TI2CCoupler *const> aBoards,
                                 std::span<const TComPtr<IInstrument>> aMembers);

} // namespace kelvara
