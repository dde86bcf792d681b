/*
 * Turns the chunk items that an IFF stream finds, adds or steps to into counted node and attribute
 * objects, and passes calls on those objects back to the stream. Chunk operations first go through
 * Item(), which raises if the chunk is gone; an item that comes back is wrapped in a new object,
 * and a null item becomes a null pointer. Typed access rests on a pair of templates in the
 * attribute class that map a value to raw bytes for Read and Write; a node finds or adds the
 * attribute, then uses that same pair. Two macros, expanded over one list of kinds, supply the
 * bodies of the typed methods.
 */
#include "chunkfiles/IFFObjects.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TStream.h"

#include <cstring>
#include <string_view>
#include <type_traits>

namespace kelvara {
namespace {

// A null item gives a null pointer, which is how a failed search reaches the caller. A new object
// is made on each call, so two wrappers of the same chunk have different addresses and cannot be
// compared by pointer.
TComPtr<IIFFAttribute> WrapAttribute(IIFFStream *iff, PChunkItem item)
{
    return item ? TComPtr<IIFFAttribute>(new TIFFAttribute(iff, item)) : nullptr;
}

TComPtr<IIFFNode> WrapNode(IIFFStream *iff, PChunkItem item)
{
    return item ? TComPtr<IIFFNode>(new TIFFNode(iff, item)) : nullptr;
}

// A data chunk (one without a type ID) as an attribute, any other chunk as a node.
TComPtr<IIFFChunk> Wrap(IIFFStream *iff, PChunkItem item)
{
    // The null test comes first because the type ID is read through the item. A null item then
    // falls through to WrapNode, which returns null for it.
    if (item && item->sTypeID == TFourChars()) {
        return WrapAttribute(iff, item);
    }
    return WrapNode(iff, item);
}

// Picks the branch in the typed templates below. It has to be used with `if constexpr`, since
// calls such as clear() and resize() would not compile for the numeric types.
template <class T>
constexpr bool IsString = std::is_same_v<T, AnsiString> || std::is_same_v<T, WideString>;

// For floats this is the plain comparison: 0.0 and -0.0 count as the same, while a NaN never
// equals a NaN default and is therefore written out.
template <class T>
bool SameValue(const T &a, const T &b)
{
    return a == b;
}

// The boolean kinds compare by truth.
bool SameBoolean(std::uint64_t a, std::uint64_t b)
{
    // With a value of 2 and a default of 1 both sides are true, so the two count as equal and the
    // attribute is removed rather than written.
    return (a != 0) == (b != 0);
}

} // namespace

template <class I>
HRESULT TIFFChunk<I>::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // The base class is set up for `I` alone, so the shared parent interface is answered here and
    // any other ID is handed on.
    if (iid == IIFFChunk::IID) {
        *obj = static_cast<IIFFChunk *>(this);
        // The caller receives a pointer that it must release, so the reference is counted before
        // returning.
        this->_AddRef();
        return S_OK;
    }
    return TInterfacedObject<I>::QueryInterface(iid, obj);
}

template <class I>
PChunkItem TIFFChunk<I>::Item() const
{
    // The flag is read through the stored pointer, so an item marked dead must stay allocated for
    // as long as a wrapper may still hold it.
    if (!FChunk || FChunk->bDead) {
        throw EIFFError(std::string_view("IFF chunk item is not part of this chunk stream."));
    }
    return FChunk;
}

template <class I>
TFourChars TIFFChunk<I>::GetID()
{
    return Item()->sID;
}

template <class I>
void TIFFChunk<I>::SetID(TFourChars value)
{
    // The stream makes the change; the wrapper doesn't write to the item itself.
    FIFF->ChangeChunkID(Item(), value);
}

template <class I>
std::uint32_t TIFFChunk<I>::GetSize()
{
    return FIFF->GetChunkSize(Item());
}

template <class I>
TComPtr<IIFFChunk> TIFFChunk<I>::Next()
{
    // Follows the item's own link instead of searching, so the neighbour may be of either kind and
    // Wrap has to choose. At the last chunk the link is null and so is the result.
    return Wrap(FIFF.Get(), Item()->pLower);
}

template <class I>
TComPtr<IIFFAttribute> TIFFChunk<I>::NextAttribute(std::span<const TFourChars> ids)
{
    return WrapAttribute(FIFF.Get(), FIFF->FindChunkBelow(Item(), ids, 1));
}

template <class I>
TComPtr<IIFFNode> TIFFChunk<I>::NextNode(std::span<const TFourChars> ids)
{
    return WrapNode(FIFF.Get(), FIFF->FindStdChunkBelow(Item(), ids, 1));
}

// Item() makes a second Remove on the same wrapper raise instead of passing a removed chunk to the
// stream again.
template <class I>
void TIFFChunk<I>::Remove()
{
    PChunkItem item = Item();
    FIFF->RemoveChunk(item);
    // Cleared only after the stream has returned. If RemoveChunk raises, the wrapper still refers
    // to its chunk.
    FChunk = nullptr;
}

// These instantiations must stay below the member definitions above, because only members already
// defined at this point are emitted. Other source files rely on them through the extern
// declarations in the header.
template class TIFFChunk<IIFFNode>;
template class TIFFChunk<IIFFAttribute>;

TFourChars TIFFNode::GetTypeID()
{
    return Item()->sTypeID;
}

void TIFFNode::SetTypeID(TFourChars value)
{
    FIFF->ChangeChunkTypeID(Item(), value);
}

TComPtr<IIFFChunk> TIFFNode::GetChild(std::int32_t index)
{
    // Fetched before the index is looked at, so a node whose chunk is gone raises even for a
    // negative index.
    PChunkItem item = Item();
    return index < 0 ? nullptr : WrapNode(FIFF.Get(), FIFF->GetChunk(item, index));
}

std::int32_t TIFFNode::GetChildCount()
{
    return FIFF->GetChildCount(Item(), 1);
}

TComPtr<IIFFAttribute> TIFFNode::AddAttribute(TFourChars id)
{
    return WrapAttribute(FIFF.Get(), FIFF->AddChunkIn(Item(), id, 0));
}

TComPtr<IIFFNode> TIFFNode::AddNode(TFourChars id, TFourChars typeID)
{
    return WrapNode(FIFF.Get(), FIFF->AddStdChunkIn(Item(), id, typeID));
}

bool TIFFNode::RemoveChunk(std::int32_t index)
{
    PChunkItem item = Item();
    // A negative index is turned into "no child" here and never reaches the stream, so it gives
    // false just like an index for which the stream returns no item.
    PChunkItem child = index < 0 ? nullptr : FIFF->GetChunk(item, index);
    if (!child) {
        return false;
    }
    FIFF->RemoveChunk(child);
    return true;
}

bool TIFFNode::RemoveAttribute(TFourChars id)
{
    TComPtr<IIFFAttribute> attribute;
    // The span views the parameter itself as a list of one ID and is valid only during this call.
    if (!TryFindAttribute(std::span(&id, 1), attribute)) {
        return false;
    }
    // Removes through the wrapper, and at most one attribute per call. Callers that want several
    // gone have to repeat the call until it returns false.
    attribute->Remove();
    return true;
}

bool TIFFNode::RemoveNode(TFourChars id, TFourChars typeID)
{
    // The order matters: the chunk ID comes first and the type ID second, as in FindOrAddNode.
    const TFourChars pair[] = {id, typeID};
    TComPtr<IIFFNode> node;
    if (!TryFindNode(pair, node)) {
        return false;
    }
    node->Remove();
    return true;
}

TComPtr<IIFFAttribute> TIFFNode::FindAttribute(std::span<const TFourChars> ids)
{
    TComPtr<IIFFAttribute> attribute;
    if (!TryFindAttribute(ids, attribute)) {
        // The exception carries an empty message, so callers should tell the case apart by its
        // type.
        throw EIFFChunkNotFound(std::string_view());
    }
    return attribute;
}

TComPtr<IIFFNode> TIFFNode::FindNode(std::span<const TFourChars> ids)
{
    TComPtr<IIFFNode> node;
    if (!TryFindNode(ids, node)) {
        throw EIFFChunkNotFound(std::string_view());
    }
    return node;
}

bool TIFFNode::TryFindAttribute(std::span<const TFourChars> ids, TComPtr<IIFFAttribute> &attribute)
{
    // The output is assigned on a miss too, so a pointer the caller held in it before is released
    // and replaced by null.
    attribute = WrapAttribute(FIFF.Get(), FIFF->FindChunkIn(Item(), ids, 1));
    return attribute.Get() != nullptr;
}

bool TIFFNode::TryFindNode(std::span<const TFourChars> ids, TComPtr<IIFFNode> &node)
{
    node = WrapNode(FIFF.Get(), FIFF->FindStdChunkIn(Item(), ids, 1));
    return node.Get() != nullptr;
}

TComPtr<IIFFAttribute> TIFFNode::FindOrAddAttribute(TFourChars id)
{
    TComPtr<IIFFAttribute> attribute;
    // Searching first keeps repeated writes to one ID on the same chunk; AddAttribute alone asks
    // the stream for a new chunk each time.
    if (!TryFindAttribute(std::span(&id, 1), attribute)) {
        attribute = AddAttribute(id);
    }
    return attribute;
}

TComPtr<IIFFNode> TIFFNode::FindOrAddNode(TFourChars id, TFourChars typeID)
{
    const TFourChars pair[] = {id, typeID};
    TComPtr<IIFFNode> node;
    if (!TryFindNode(pair, node)) {
        node = AddNode(id, typeID);
    }
    return node;
}

bool TIFFNode::ReadAttribute(TFourChars id, void *buffer, std::uint32_t size, std::uint32_t offset)
{
    TComPtr<IIFFAttribute> attribute;
    // When the attribute is missing, the `&&` stops before the read and the buffer stays
    // untouched. The result does not tell a missing attribute from a failed read.
    return TryFindAttribute(std::span(&id, 1), attribute) && attribute->Read(buffer, size, offset);
}

bool TIFFNode::WriteAttribute(TFourChars id,
                              const void *buffer,
                              std::uint32_t size,
                              std::uint32_t offset)
{
    return FindOrAddAttribute(id)->Write(buffer, size, offset);
}

template <class T>
bool TIFFNode::TryReadValue(TFourChars id, T &value)
{
    // Strings are emptied even if the attribute turns out to be missing. A number keeps the
    // caller's value in that case, and is reset to zero only once the attribute has been found.
    if constexpr (IsString<T>) {
        value.clear();
    }
    TComPtr<IIFFAttribute> attribute;
    if (!TryFindAttribute(std::span(&id, 1), attribute)) {
        return false;
    }
    // The cast holds because WrapAttribute creates nothing but TIFFAttribute objects. Another
    // implementation of the interface returned from there would break it.
    return static_cast<TIFFAttribute *>(attribute.Get())->TryReadValue(value);
}

// Node bodies for one kind. A missing attribute and a failed read are treated alike: the plain
// read raises and the Def read returns the default. The Def write stores nothing for a value equal
// to the default, so reader and writer must agree on it: after writing 5 with default 5 the
// attribute is gone, and a read with default 7 returns 7.
#define KELVARA_IFF_NODE_KIND_BODIES(Kind, Type, Same)                                             \
    Type TIFFNode::ReadAttribute##Kind(TFourChars id)                                              \
    {                                                                                              \
        Type value{};                                                                              \
        if (!TryReadValue(id, value)) {                                                            \
            throw EIFFAttributeNotFound(id);                                                       \
        }                                                                                          \
        return value;                                                                              \
    }                                                                                              \
    bool TIFFNode::TryReadAttribute##Kind(TFourChars id, Type &value)                              \
    {                                                                                              \
        return TryReadValue(id, value);                                                            \
    }                                                                                              \
    Type TIFFNode::ReadAttribute##Kind##Def(TFourChars id, const Type &defaultValue)               \
    {                                                                                              \
        Type value{};                                                                              \
        return TryReadValue(id, value) ? value : defaultValue;                                     \
    }                                                                                              \
    void TIFFNode::WriteAttribute##Kind(TFourChars id, const Type &value)                          \
    {                                                                                              \
        static_cast<TIFFAttribute *>(FindOrAddAttribute(id).Get())->WriteValue(value);             \
    }                                                                                              \
    void TIFFNode::WriteAttribute##Kind##Def(TFourChars id, const Type &value,                     \
                                             const Type &defaultValue)                             \
    {                                                                                              \
        if (Same(value, defaultValue)) {                                                           \
            RemoveAttribute(id);                                                                   \
        } else {                                                                                   \
            WriteAttribute##Kind(id, value);                                                       \
        }                                                                                          \
    }

// Attribute bodies for one kind. The chunk already exists here, so a failure means the read itself
// failed, hence EIFFReadError instead of the not-found error. The writes return nothing and drop
// the result of Write.
#define KELVARA_IFF_ATTRIBUTE_KIND_BODIES(Kind, Type, Same)                                        \
    Type TIFFAttribute::Read##Kind()                                                               \
    {                                                                                              \
        Type value{};                                                                              \
        if (!TryReadValue(value)) {                                                                \
            throw EIFFReadError(std::string_view());                                               \
        }                                                                                          \
        return value;                                                                              \
    }                                                                                              \
    bool TIFFAttribute::TryRead##Kind(Type &value)                                                 \
    {                                                                                              \
        return TryReadValue(value);                                                                \
    }                                                                                              \
    void TIFFAttribute::Write##Kind(const Type &value)                                             \
    {                                                                                              \
        WriteValue(value);                                                                         \
    }

// The kinds with their comparison for the writes against a default.
#define KELVARA_IFF_KIND_BODIES(X)                                                                 \
    X(Bool8, std::uint8_t, SameBoolean)                                                            \
    X(Bool16, std::uint16_t, SameBoolean)                                                          \
    X(Bool32, std::uint32_t, SameBoolean)                                                          \
    X(Int8, std::int8_t, SameValue)                                                                \
    X(Int16, std::int16_t, SameValue)                                                              \
    X(Int32, std::int32_t, SameValue)                                                              \
    X(Int64, std::int64_t, SameValue)                                                              \
    X(UInt8, std::uint8_t, SameValue)                                                              \
    X(UInt16, std::uint16_t, SameValue)                                                            \
    X(UInt32, std::uint32_t, SameValue)                                                            \
    X(UInt64, std::uint64_t, SameValue)                                                            \
    X(Float32, float, SameValue)                                                                   \
    X(Float64, double, SameValue)                                                                  \
    X(AnsiString, AnsiString, SameValue)                                                           \
    X(WideString, WideString, SameValue)

// Expands to five methods for each of the 15 kinds, 75 in all. A new kind needs a line in the list
// and matching declarations in both classes.
KELVARA_IFF_KIND_BODIES(KELVARA_IFF_NODE_KIND_BODIES)

void TIFFAttribute::SetSize(std::uint32_t value)
{
    FIFF->SetChunkSize(Item(), value);
}

bool TIFFAttribute::Read(void *buffer, std::uint32_t size, std::uint32_t offset)
{
    return FIFF->ReadChunkData(Item(), buffer, size, offset);
}

bool TIFFAttribute::Write(const void *buffer, std::uint32_t size, std::uint32_t offset)
{
    PChunkItem item = Item();
    // The chunk takes on exactly `size` bytes, so a shorter write also cuts off older, longer
    // data. Size 0 empties the chunk and then returns false below, because offset 0 is not less
    // than 0.
    FIFF->SetChunkSize(item, size);
    if (offset >= size) {
        return false;
    }
    // Cannot wrap, since offset is below size here. With size 10 and offset 4, six bytes from the
    // start of the buffer go to position 4 and the result is false; only offset 0 gives true.
    const std::uint32_t fits = size - offset;
    FIFF->WriteChunkData(item, buffer, fits, offset);
    return fits == size;
}

bool TIFFAttribute::ReadStream(TStream &stream)
{
    PChunkItem item = Item();
    const std::uint32_t size = FIFF->GetChunkSize(item);
    if (size == 0) {
        return false;
    }
    // The copy reads from the stream's current position, so it has to be set to the start of the
    // data first. The target stream is not rewound and receives the data where it stands.
    FIFF->SetStreamPosition(item, 0);
    stream.CopyFrom(*FIFF->GetStream(), size);
    return true;
}

bool TIFFAttribute::WriteStream(TStream &stream)
{
    PChunkItem item = Item();
    const std::int64_t size = stream.Size();
    // Tested before anything is changed, so a refused stream leaves the chunk as it was. The
    // largest accepted size is 4294967294, which makes the cast below lossless.
    if (size >= 0xFFFFFFFF) {
        return false;
    }
    stream.SetPosition(0);
    FIFF->SetChunkSize(item, static_cast<std::uint32_t>(size));
    // An empty source skips the copy but still counts as success, leaving an empty chunk.
    // ReadStream, in contrast, returns false for one.
    if (size > 0) {
        FIFF->SetStreamPosition(item, 0);
        FIFF->GetStream()->CopyFrom(stream, size);
    }
    return true;
}

template <class T>
bool TIFFAttribute::TryReadValue(T &value)
{
    if constexpr (IsString<T>) {
        using TChar = typename T::value_type;
        value.clear();
        const std::uint32_t size = GetSize();
        // Rounds down to whole characters: five bytes with a two-byte character give a length of
        // 2, and the fifth byte is ignored. A terminating zero in the data is not stripped.
        const std::uint32_t length = size / sizeof(TChar);
        if (length == 0) {
            // An empty chunk is a valid empty string, which is also what WriteValue leaves behind
            // for one.
            return true;
        }
        value.resize(length);
        return Read(value.data(), length * sizeof(TChar), 0);
    } else {
        value = T{};
        // Copies the bytes straight into the variable, without any change of byte order, and only
        // the first sizeof(T) of them if the chunk is longer.
        return Read(&value, sizeof(T), 0);
    }
}

template <class T>
void TIFFAttribute::WriteValue(const T &value)
{
    if constexpr (IsString<T>) {
        // No terminator is stored, so the length comes back from the chunk size alone. The
        // `value[0]` sits inside sizeof and is not evaluated, so an empty string is fine.
        Write(value.data(), static_cast<std::uint32_t>(value.size() * sizeof(value[0])), 0);
    } else {
        Write(&value, sizeof(T), 0);
    }
}

// Three methods for each of the 15 kinds, 45 in all, from the same list as the node methods.
KELVARA_IFF_KIND_BODIES(KELVARA_IFF_ATTRIBUTE_KIND_BODIES)

} // namespace kelvara

#undef KELVARA_IFF_KIND_BODIES
#undef KELVARA_IFF_ATTRIBUTE_KIND_BODIES
#undef KELVARA_IFF_NODE_KIND_BODIES
