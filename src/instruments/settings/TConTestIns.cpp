/*
 * Passes the test interval and the all-channels flag through the inherited setting access; a
 * failed read therefore gives 0 or false.
 */
#include "instruments/settings/TConTestIns.h"

namespace kelvara {

std::int32_t TConTestIns::GetTestInterval()
{
    return static_cast<std::int32_t>(ReadSetting(contest_index::Interval));
}

void TConTestIns::SetTestInterval(std::int32_t value)
{
    WriteSetting(contest_index::Interval, value);
}

bool TConTestIns::GetTestAllChannels()
{
    return ReadSetting(contest_index::AllChannels) != 0;
}

void TConTestIns::SetTestAllChannels(bool value)
{
    WriteSetting(contest_index::AllChannels, value ? 1 : 0);
}

} // namespace kelvara
