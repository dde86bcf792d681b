/*
 * Checks how the stored measurement choices become the default sets for meters and cursors at
 * start-up. The fixture points the application ini at a temporary folder, and the tests apply the
 * stored choices and read the global defaults back.
 */
#include "ui/settings/StdMeasurementSets.h"

#include "common/AppIni.h"
#include "display/graph/core/TValueCollection.h"
#include "display/meters/TSinkMeter.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class StdMeasurementSetsTest : public ::testing::Test
{
protected:
    StdMeasurementSetsTest()
    {
        FinalizeAppIni();
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
    }
    // The default sets are global, so they are restored for later tests. The body runs before
    // Folder is destroyed, so the ini is closed while its folder still exists.
    ~StdMeasurementSetsTest() override
    {
        FinalizeAppIni();
        SetDefaultMeterStdMeasurements(MeterMeasurementsDefault);
        SetDefaultCursorStdMeasurements(CursorMeasurementsDefault);
    }

    void Store(const std::string &text)
    {
        FinalizeAppIni();
        testing::TTemporaryFolder::WriteFile(Folder.Path() / "Kelvara.ini", text);
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
    }

    testing::TTemporaryFolder Folder;
};

TEST_F(StdMeasurementSetsTest, StartUpTakesTheStoredSetsOrTheDefaults)
{
    using enum TStdMeasurement;
    // Emptying both sets first proves that the expected values come from the call and were not
    // there already.
    SetDefaultMeterStdMeasurements({});
    SetDefaultCursorStdMeasurements({});
    ApplyStoredStdMeasurements();
    EXPECT_EQ(GetDefaultMeterStdMeasurements(), (TStdMeasurements{smRMS, smMean}));
    EXPECT_EQ(GetDefaultCursorStdMeasurements(),
              (TStdMeasurements{smMaxMinMin, smRMS, smFrequency}));

    // Stored keys adjust the defaults one by one. RMS=0 removes smRMS, Max=1 and Left=1 add
    // theirs, and smMean stays because it has no key.
    Store("[MeterMeasurements]\nRMS=0\nMax=1\nLeft=1\n"
          "[CursorWindowMeasurements]\nSignalFrequency=0\nSignalDutyCycleInverted=1\n");
    ApplyStoredStdMeasurements();
    EXPECT_EQ(GetDefaultMeterStdMeasurements(), (TStdMeasurements{smLeft, smMax, smMean}))
        << "what the ini holds for a measurement the meter page does not offer is kept";
    EXPECT_EQ(GetDefaultCursorStdMeasurements(),
              (TStdMeasurements{smMaxMinMin, smRMS, smDutyCycleInverted}));
}

} // namespace
} // namespace kelvara
