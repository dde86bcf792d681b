// libFuzzer target for path expressions: evaluates an arbitrary path text over a fixed
// desktop-like chunk tree (first byte even) or over a chunk tree read from the input's
// remaining bytes (first byte odd; the next byte gives the length of the path text). Any
// crash, sanitizer report or hang is a finding, and so is
//  - an exception other than EInvalidPath;
//  - a result that holds a chunk twice, is not in stream order, or holds a chunk that is
//    not part of the tree.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=IFFPathFuzzer (pass
// -dict=fuzz/IFFPathFuzzer.dict for the path tokens), not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFPathSelect.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {
namespace {

using namespace std::string_literals;

using fuzz::Chunk;
using fuzz::Finding;

const std::string &Desktop()
{
    static const std::string bytes =
        Chunk("RIFF",
              "DESK"s + Chunk("NAME", "abc")
                  + Chunk("RIFF", "AWG "s + Chunk("NAME", "g1") + Chunk("RIFF", "INST"s))
                  + Chunk("RIFF", "GRPH"s + Chunk("NAME", "abc") + Chunk("LONG", "\x05\0\0\0"s))
                  + Chunk("LIST", "AWG "s + Chunk("RIFF", "INST"s + Chunk("WIDE", "a\0b\0"s)))
                  + Chunk("JUNK", "xx"));
    return bytes;
}

void Collect(PChunkItem item, std::set<PChunkItem> &items)
{
    items.insert(item);
    for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
        Collect(child, items);
    }
}

void Run(const std::string &bytes, std::string_view path)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, bytes.data(), bytes.size());
    if (!iff) {
        return;
    }
    std::set<PChunkItem> tree;
    Collect(iff->Root(), tree);
    std::vector<PChunkItem> contexts{iff->Root()};
    if (PChunkItem first = iff->GetChunk(iff->Root(), 0)) {
        contexts.push_back(first);
    }
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        try {
            const std::vector<PChunkItem> result =
                IFFPathSelect(iff, std::span(contexts).subspan(i, 1), path);
            std::set<PChunkItem> seen;
            for (std::size_t k = 0; k < result.size(); ++k) {
                if (!tree.count(result[k])) {
                    Finding("a chunk outside the tree");
                }
                if (!seen.insert(result[k]).second) {
                    Finding("a chunk selected twice");
                }
                if (k > 0 && result[k - 1]->nPosition > result[k]->nPosition) {
                    Finding("not in stream order");
                }
            }
        } catch (const EInvalidPath &) {
        } catch (...) {
            Finding("an exception other than EInvalidPath");
        }
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const char *text = reinterpret_cast<const char *>(data);
    if (data[0] % 2 == 0) {
        kelvara::Run(kelvara::Desktop(), std::string_view(text + 1, size - 1));
        return 0;
    }
    if (size < 2) {
        return 0;
    }
    const std::size_t pathLength = std::min<std::size_t>(data[1], size - 2);
    kelvara::Run(std::string(text + 2 + pathLength, size - 2 - pathLength),
                 std::string_view(text + 2, pathLength));
    return 0;
}
