/*
 * Runs loading and saving of a chunk object as fixed sequences around virtual steps whose defaults
 * do nothing and answer 0. The options pass by reference through the Before hook, so a change made
 * there reaches both the data step and the After hook. The data step's result then goes through
 * the After hook to the caller. A Before hook that raises ends the operation at once, without an
 * After hook.
 */
#include "chunkfiles/TJxPersistent.h"

#include "chunkfiles/TIFFStream.h"

namespace kelvara {

namespace {

constexpr TFourChars kContainerID = TFourChars::FromText("RIFF");

// The data step's result after the After hook, which runs also when the data step raises
// (the exception then passes on after it) and may replace the result.
template <class Data, class After>
std::uint32_t RunWithAfterHook(Data &&data, After &&after)
{
    // Stays 0 when the data step raises, so the After hook sees 0 then; what it puts there is lost
    // to the exception.
    std::uint32_t result = 0;
    try {
        result = data();
    } catch (...) {
        after(result);
        throw;
    }
    after(result);
    return result;
}

} // namespace

TJxPersistent::TJxPersistent(IInterface *controller)
    : TInterfaced(controller)
{}

std::uint32_t
TJxPersistent::LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // Clears the flag on every way out, exceptions included. It is set before BeforeLoad and
    // cleared after AfterLoad, so all the load hooks see IsLoading() as true.
    struct TLoadingScope
    {
        bool &Flag;
        explicit TLoadingScope(bool &flag)
            : Flag(flag)
        {
            Flag = true;
        }
        ~TLoadingScope() { Flag = false; }
    } loading(FIsLoading);

    BeforeLoad(aIFF, aChunk, dwOptions);
    return RunWithAfterHook(
        [&] { return LoadData(aIFF, aChunk, dwOptions); },
        [&](std::uint32_t &result) { AfterLoad(aIFF, aChunk, dwOptions, result); });
}

std::uint32_t TJxPersistent::SaveToIFFStream(TIFFStream *aIFF,
                                             PChunkItem &aChunk,
                                             bool &bParentChunk,
                                             std::uint32_t dwOptions)
{
    // Without a chunk no hook runs and nothing is written.
    if (aChunk == nullptr) {
        return 0;
    }
    // Both arguments are references: the caller gets the new container back, and the cleared flag
    // keeps a further call with the same variables from nesting a second one.
    if (bParentChunk) {
        aChunk = aIFF->AddStdChunkIn(aChunk, kContainerID, GetChunkTypeID());
        bParentChunk = false;
    }
    BeforeSave(aIFF, aChunk, dwOptions);
    return RunWithAfterHook(
        [&] { return SaveData(aIFF, aChunk, dwOptions); },
        [&](std::uint32_t &result) { AfterSave(aIFF, aChunk, dwOptions, result); });
}

void TJxPersistent::BeforeLoad(TIFFStream *, PChunkItem, std::uint32_t &) {}

void TJxPersistent::AfterLoad(TIFFStream *, PChunkItem, std::uint32_t, std::uint32_t &) {}

std::uint32_t TJxPersistent::LoadData(TIFFStream *, PChunkItem, std::uint32_t)
{
    return 0;
}

void TJxPersistent::BeforeSave(TIFFStream *, PChunkItem, std::uint32_t &) {}

void TJxPersistent::AfterSave(TIFFStream *, PChunkItem, std::uint32_t, std::uint32_t &) {}

std::uint32_t TJxPersistent::SaveData(TIFFStream *, PChunkItem, std::uint32_t)
{
    return 0;
}

} // namespace kelvara
