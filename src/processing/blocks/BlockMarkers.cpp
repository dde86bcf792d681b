/*
 * Traces a signal source back to its block and tells from the block's marker interfaces whether
 * the data is held. It also finds a block's output container in the chunk tree.
 */
#include "processing/blocks/BlockMarkers.h"

#include "chunkfiles/TIFFStream.h"
#include "signals/ISink.h"
#include "signals/ISource.h"

namespace kelvara {

TComPtr<IInterface> SourceBlock(ISource *source)
{
    return source ? source->GetContainer() : TComPtr<IInterface>();
}

TChunkItem *FirstOutputChunk(TChunkItem *blockChunk) noexcept
{
    constexpr TFourChars group = TFourChars::FromText("RIFF");
    constexpr TFourChars source = TFourChars::FromText("SRC ");
    // Only direct children are looked at: pDeeper leads to the first child, pLower to its next
    // sibling.
    for (TChunkItem *child = blockChunk != nullptr ? blockChunk->pDeeper : nullptr;
         child != nullptr;
         child = child->pLower) {
        if (child->sID == group && child->sTypeID == source) {
            return child;
        }
    }
    return nullptr;
}

bool IsHeldDataSource(ISource *source)
{
    TComPtr<IInterface> block = SourceBlock(source);
    if (!block) {
        return false;
    }
    if (Supports<IMemHold>(block.Get())) {
        return true;
    }
    TComPtr<ISink> log;
    // The order matters: log is filled before it is asked for its count, and a count of at least
    // one precedes GetSource(0).
    if (!Supports<ILog>(block.Get()) || !Supports(block.Get(), log) || log->GetSourceCount() < 1) {
        return false;
    }
    TComPtr<ISource> input = log->GetSource(0);
    // The search ends one block up: a logarithm of a logarithm of held data answers false.
    return Supports<IMemHold>(SourceBlock(input.Get()).Get());
}

} // namespace kelvara
