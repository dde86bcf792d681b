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

// The work of one query is counted: every item an axis or a step hands on, every predicate
// test, every character of path text read and every block of chunk data compared is one
// unit. A query may spend kIFFPathBaseWork units and kIFFPathWorkPerChunk more for every
// chunk of the trees it runs over, which covers any query whose work grows with the tree;
// nested predicates multiply the work with every level and raise EInvalidPath once the
// allowance is spent.
inline constexpr std::uint64_t kIFFPathBaseWork = std::uint64_t{1} << 16;
inline constexpr std::uint64_t kIFFPathWorkPerChunk = 64;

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
