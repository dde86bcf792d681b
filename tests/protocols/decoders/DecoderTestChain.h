/*
 * Each block goes through detection and splitting in stream order; the groups that come out are
 * then sampled one by one, and everything is gathered in plain comparable structs. The two workers
 * live as long as the chain and carry open sections and running numbers from block to block, so
 * the blocks of a stream must go through the same chain. Results are widened to 64 bits and copied
 * out, so nothing in a TChainRun refers to worker data.
 */
#pragma once

// Runs blocks through level detection, section splitting and re-synchronised bit sampling
// and collects what came out, for comparing single blocks with streams.

#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXNestedData.h"
#include "protocols/decoders/TWorkerDetectLevels.h"
#include "protocols/decoders/TWorkerSectionToBits.h"
#include "protocols/decoders/TWorkerSplitSections.h"

#include <string>
#include <vector>

namespace kelvara::test {

// A section as the tests compare it.
struct TSpan
{
    std::int64_t nBegin = 0;
    std::int64_t nEnd = 0;
    bool operator==(const TSpan &) const = default;
};

inline std::vector<TSpan> SectionsOf(IJXData *data)
{
    std::vector<TSpan> result;
    const TComPtr<IArrayNew> array = data->GetArray();
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        // Positions may be stored in 32 or 64 bits; both are widened to TSpan so that results
        // compare by value. Anything but vtSection32 is read as TSection64.
        if (array->GetElementType() == vtSection32) {
            TSection32 s{};
            array->GetItemRaw(i, &s);
            result.push_back(TSpan{s.nBegin, s.nEnd});
        } else {
            TSection64 s{};
            array->GetItemRaw(i, &s);
            result.push_back(TSpan{s.nBegin, s.nEnd});
        }
    }
    return result;
}

// "0" for a False bit, "1" for a True one.
inline std::string BitText(IArrayNew *bits)
{
    std::string text;
    for (std::int64_t i = bits->GetLow(); i <= bits->GetHigh(); ++i) {
        std::uint16_t v = 0;
        bits->GetItemRaw(i, &v);
        // Bits are 16-bit booleans, 0 or 0xFFFF. Another value becomes '?' and so fails a
        // comparison with an expected text.
        text += v == 0 ? '0' : (v == 0xFFFF ? '1' : '?');
    }
    return text;
}

// The bit array inside a result of the re-synchronising sampler.
inline TComPtr<IArrayNew> BitArrayOf(IJXData *frame)
{
    const TComPtr<IArrayNewAccessor> access = frame->GetArray()->GetAccessor();
    // The first element is itself an array pointer. Returning it by value takes a reference, so
    // the bits outlive the frame they came from.
    return static_cast<const TComPtr<IArrayNew> *>(access->GetDataPointer())[0];
}

struct TFrameGroup
{
    std::int64_t nElement = 0;
    // The array's low index, which is the section's number within the stream rather than a
    // position in this group.
    std::int64_t nFirstSection = 0;
    std::vector<TSpan> sections;
    TIndexRange range;
    std::string bits;
    std::uint32_t nGroupFlags = 0;
    bool operator==(const TFrameGroup &) const = default;
};

// Group number nElement of section splitting, without its bits.
inline TFrameGroup GroupOf(IJXData *group, std::int64_t nElement)
{
    TFrameGroup g;
    g.nElement = nElement;
    g.nFirstSection = group->GetArray()->GetLow();
    g.sections = SectionsOf(group);
    g.nGroupFlags = group->GetFlags();
    GetSectionOfData(group->GetBase().Get(), g.range);
    return g;
}

struct TChainRun
{
    std::vector<TFrameGroup> groups;
    // Every section handed on, with its number.
    std::vector<std::pair<std::int64_t, TSpan>> sections;
    // Per block: whether level detection handed on a result.
    std::vector<bool> detected;
};

class TDecoderChain
{
public:
    TDecoderChain(double level, double minGapSeconds, double bitSeconds)
        : FDetect(NewWorker<TWorkerDetectLevels>())
        , FSplit(NewWorker<TWorkerSplitSections>())
        , FBitSeconds(bitSeconds)
    {
        // Equal levels leave no hysteresis band: one threshold decides both ways.
        FDetect->SetActiveLevel(level);
        FDetect->SetInactiveLevel(level);
        FSplit->SetMinDistance(minGapSeconds);
    }
    ~TDecoderChain()
    {
        FDetect->Free();
        FSplit->Free();
    }

    TChainRun Run(const std::vector<TComPtr<IJXData>> &blocks)
    {
        TChainRun run;
        for (const TComPtr<IJXData> &block : blocks) {
            TComPtr<IJXData> sections;
            FDetect->Process(sections, block.Get());
            run.detected.push_back(static_cast<bool>(sections));
            if (sections) {
                const std::vector<TSpan> s = SectionsOf(sections.Get());
                for (std::size_t i = 0; i < s.size(); ++i) {
                    run.sections.emplace_back(sections->GetArray()->GetLow() + static_cast<std::int64_t>(i), s[i]);
                }
            }
            TComPtr<IJXData> groups;
            // Splitting is called for each block, with a null input when detection gave nothing.
            FSplit->Process(groups, sections.Get());
            if (!groups) {
                continue;
            }
            const TComPtr<IArrayNew> elements = groups->GetArray();
            for (std::int64_t i = elements->GetLow(); i <= elements->GetHigh(); ++i) {
                // i is the group's number in the stream, while the lookup takes a position from 0:
                // with a low index of 4, group 5 is element 1.
                const TComPtr<IJXData> group = NestedElementAt(elements.Get(), i - elements->GetLow());
                TFrameGroup g = GroupOf(group.Get(), i);
                // Inversion turns active stretches into 0, the way CAN writes dominant bits.
                // Without a result the text stays empty.
                const TComPtr<IJXData> bits =
                    TWorkerSectionToBitsReSync::Perform(group.Get(), FBitSeconds, /*bInvert=*/true);
                if (bits) {
                    g.bits = BitText(BitArrayOf(bits.Get()).Get());
                }
                run.groups.push_back(g);
            }
        }
        return run;
    }

private:
    TComPtr<TWorkerDetectLevels> FDetect;
    TComPtr<TWorkerSplitSections> FSplit;
    double FBitSeconds;
};

} // namespace kelvara::test
