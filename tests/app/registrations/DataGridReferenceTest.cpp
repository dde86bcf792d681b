/*
 * Feeds the decoded reference signal into a new data grid and checks the layout and a few cells.
 * The translators must be registered before the record is added, because the grid builds its
 * columns from them. The result is one grid row per frame, with general columns in front and the
 * CAN translators' columns after them.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "protocols/elements/TDataGridFrame.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// The decoder's records of the reference signal from one source in a new grid, with the
// translators the program registers.
TEST(DataGridReferenceTest, TheReferenceFramesFillOneRowEachWithAllColumns)
{
    struct TFree
    {
        ~TFree()
        {
            FreeAvailableSignals();
            FreeElementTranslatorClasses();
            TWorkerResample::FreeAvailableMethods();
        }
    } free;
    FillTextTablesFromCatalogue();
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());

    const TComPtr<TWorkerCANDecoder> decoder = NewWorker<TWorkerCANDecoder>();
    decoder->SetBitRate(500000);
    TComPtr<IJXData> result;
    decoder->Process(result, Float64Record(ReferenceVolts(), SampleRate, 5).Get());
    decoder->Free();
    ASSERT_TRUE(result);

    TDataGridFrame grid;
    ASSERT_TRUE(grid.Add(result.Get(), 1));
    EXPECT_EQ(grid.BaseUnit(), u"s");
    EXPECT_EQ(grid.BaseType(), btValue);
    ASSERT_EQ(grid.ColumnCount(), 27);
    for (std::int32_t c = 0; c < 27; ++c) {
        const TColumnFunction &f = grid.ColumnToTranslatorMap()[static_cast<std::size_t>(c)];
        // The first nine columns belong to the grid itself and have no translator, shown as -1.
        // Column 9 maps to translator 0 and column 26 to translator 17, which makes 9 + 18 = 27.
        EXPECT_EQ(f.nTranslatorIndex, c < 9 ? -1 : c - 9) << c;
    }
    ASSERT_EQ(grid.RowCount(), 6);
    // At 500000 bit/s a bit lasts 2 µs, so the first frame begins 20 bit times into the signal.
    EXPECT_EQ(grid.GetCellText(0, icBegin), u"40 µs");
    EXPECT_EQ(grid.GetCellText(0, icEnd), u"163.9 µs");
    EXPECT_EQ(grid.GetCellText(0, 9), u"0x00000123");
    // Translator 12 is the PGN. The sixth frame has the identifier 0x18EAFF00, whose middle bytes
    // 0xEAFF are 60159.
    EXPECT_EQ(grid.GetCellText(5, 9 + 12), u"60159");
    // With a single source in the grid the request for common rows has no effect: the mode stays
    // as it was.
    grid.SetMode(dgmCommonRows);
    EXPECT_EQ(grid.Mode(), dgmNoCommon);
    EXPECT_FALSE(grid.CanChangeMode());
}

} // namespace
} // namespace kelvara::test
