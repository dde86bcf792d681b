#pragma once

#include <cstdint>

namespace kelvara {

// The series view of the main window: where it stands and how far it moves, in the units
// of the series positions.
struct TSeriesView
{
    double Position = 0;
    double ViewSize = 0;
    double Step = 0;
    double Maximum = 0;
    // The duration of the series' first file.
    double FirstFileDuration = 0;
};

enum class TSeriesMoveKind : std::uint8_t {
    smNone,
    // Go to Position (the series view keeps it inside its range).
    smGoTo,
    smClose,
    // Ask for a file number in Min..Max, starting at Start, then go to SeriesFilePosition.
    smAskFileNumber,
};

struct TSeriesMove
{
    TSeriesMoveKind Kind = TSeriesMoveKind::smNone;
    double Position = 0;
    std::int64_t Min = 0;
    std::int64_t Max = 0;
    std::int64_t Start = 0;
};

// The move of a series navigation command by its Tag: -1 first, -2 previous, -3 next, -4
// last, -5 close, -6 one view back, -7 one view on, -8 (the position label) ask for a file
// number. The file number question needs a first file duration that is a positive number;
// without one nothing happens. Any other Tag does nothing. Raises EInvalidOp when the file
// numbers do not fit 64 bits.
TSeriesMove SeriesIndexMove(std::int32_t tag, const TSeriesView &view);
// The position of file `number` (from 1).
double SeriesFilePosition(std::int64_t number, double step) noexcept;

} // namespace kelvara
