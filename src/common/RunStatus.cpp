#include "common/RunStatus.h"

namespace kelvara {
namespace {

bool Unattended = false;
bool Failed = false;

} // namespace

bool RunsUnattended() noexcept
{
    return Unattended;
}

void SetRunsUnattended(bool unattended) noexcept
{
    Unattended = unattended;
}

bool IsUnattendedPlatform(std::string_view platformName) noexcept
{
    return platformName == "offscreen" || platformName == "minimal";
}

void MarkRunFailed() noexcept
{
    Failed = true;
}

bool RunFailed() noexcept
{
    return Failed;
}

void ResetRunFailed() noexcept
{
    Failed = false;
}

} // namespace kelvara
