#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// A path expression that does not parse or cannot be evaluated.
KELVARA_DECLARE_EXCEPTION(EInvalidPath, Exception);

// Parentheses, brackets and predicates nest at most this deep in a path; deeper nesting
// raises EInvalidPath.
inline constexpr int kMaxIFFPathNesting = 32;

// The work of one query is counted in two measures, each with an allowance that grows with
// the trees the query runs over: a query whose work follows the size of its trees passes,
// while nested predicates that multiply the work raise EInvalidPath once an allowance is
// spent.
//  - Steps: every chunk an axis or a step looks at (whether it hands it on or walks past
//    it, data chunks below the containers it searches too), every item it hands on, every
//    expression evaluated (an empty part of a union too), every place of the path read and
//    every predicate test is one step, and the path's text is charged once, a step a
//    character. A query may take kIFFPathBaseWork steps and kIFFPathWorkPerChunk more for
//    every chunk of its trees.
//  - Compared bytes: every byte of chunk data compared with a literal or with another chunk.
//    A query may compare kIFFPathBaseCompareBytes bytes and kIFFPathComparesPerByte more for
//    every byte of its trees, so that a few comparisons of large data chunks pass.
inline constexpr std::uint64_t kIFFPathBaseWork = std::uint64_t{1} << 16;
inline constexpr std::uint64_t kIFFPathWorkPerChunk = 64;
inline constexpr std::uint64_t kIFFPathBaseCompareBytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kIFFPathComparesPerByte = 8;

// Evaluates an XPath-like path over the chunk trees of `contexts`: containers are elements
// named by group ID and type ID ("RIFFDESK", "RIFF*", "*DESK", "*"), data chunks are
// attributes ("@NAME", "@*"), and predicates pick by position ("[1]") or compare chunk data
// with literals ('abc', <abc> as UTF-16LE, {616263}, int32(5)) or with other chunks. A
// leading "/" starts at the virtual root of the first context's tree; nil contexts are
// skipped. The result holds each chunk once, in stream order with the virtual root first;
// an empty path gives nothing. `iff` is needed only by predicates that compare data and may
// be nil otherwise. Every syntax or evaluation error raises EInvalidPath.
std::vector<PChunkItem>
IFFPathSelect(TIFFStream *iff, std::span<const PChunkItem> contexts, std::string_view path);

// Every descendant of `chunkItem` whose (ID, type ID) pair is one of the pairs in `ids`, in
// stream order; an empty `ids` matches every container and no data chunk. Depth 1 searches
// the children, n > 1 n levels, a negative depth has no limit, 0 finds nothing.
std::vector<PChunkItem>
FindChunksIn(PChunkItem chunkItem, std::span<const TFourChars> ids, std::int32_t maxDepth);

} // namespace kelvara
