#pragma once

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TIFFStream.h"
#include "common/IItems.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace kelvara::chunk_test {

inline TFourChars ID(const char *text)
{
    return TFourChars::FromText(text);
}

// Little-endian 32-bit size as four bytes, for writing expected files out in tests.
inline std::string LE(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// A 64-bit value as two little-endian 32-bit words, low word first.
inline std::string Word(std::uint64_t value)
{
    return LE(static_cast<std::uint32_t>(value)) + LE(static_cast<std::uint32_t>(value >> 32));
}

// A chunk with its header and pad byte.
inline std::string Chunk(const std::string &id, const std::string &data)
{
    std::string bytes = id + LE(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2) {
        bytes += '\0';
    }
    return bytes;
}

// A per-language chunk: its ID is the 16-bit language identifier followed by two zero bytes.
inline std::string LanguageChunk(std::uint16_t languageID, const std::string &data)
{
    return Chunk(
        std::string{
            static_cast<char>(languageID & 0xFF), static_cast<char>(languageID >> 8), '\0', '\0'},
        data);
}

// A "LIST" chunk of `type`.
inline std::string List(const std::string &type, const std::string &content)
{
    return Chunk("LIST", type + content);
}

// An old setting file: the setting-file header with a valid checksum, then `body`.
inline std::string SettingFile(const std::string &body)
{
    TSettingFileHeader header;
    InitSettingFileHeader(header);
    std::string bytes(reinterpret_cast<const char *>(header.data()), header.size());
    bytes += body;
    const std::uint32_t crc =
        CalcCRC32(0xFFFFFFFFu, bytes.data() + 4, static_cast<std::int32_t>(bytes.size() - 4), 1);
    return LE(crc) + bytes.substr(4);
}

// Item groups kept in chunks: a "RIFF" chunk of `type`, a group's "GINF", an entry of a
// value collection with its data chunk (none for empty `data`), a resource file's root
// group, and ASCII as UTF-16LE bytes.
inline std::string Riff(const std::string &type, const std::string &content)
{
    return Chunk("RIFF", type + content);
}

inline std::string Ginf(std::uint32_t id, const std::string &kind, const std::string &subtype)
{
    return Chunk("GINF", std::string(4, '\0') + LE(id) + kind + subtype);
}

// An entry of a value collection with its data chunk (none for empty `data`).
inline std::string Entry(std::uint32_t id, const std::string &kind, const std::string &data = "")
{
    return Riff("GRP ", Ginf(id, kind, "    ") + data);
}

inline std::string Root(const std::string &entries = "")
{
    return Riff("JXRE", Ginf(0, "RIFF", "GRP ") + entries);
}

inline std::string Utf16(const std::string &ascii)
{
    std::string bytes;
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A value as text: arrays as "[a,b]", empty as "-".
inline std::string Text(const Variant &value)
{
    if (VarIsArray(value)) {
        std::string joined = "[";
        for (std::int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
            joined += (i > VarArrayLowBound(value, 1) ? "," : "") + Text(VarArrayGet(value, {i}));
        }
        return joined + "]";
    }
    if (VarIsEmpty(value)) {
        return "-";
    }
    return WideToUtf8(VarToStr(value));
}

// Every entry as "id=value;" ("=value;" without identifiers), read through the interfaces.
inline std::string Summary(const TComPtr<IItems> &items)
{
    std::int32_t count = 0;
    EXPECT_EQ(items->Get_Count(count), S_OK);
    const TComPtr<IIDItems> byID = Query<IIDItems>(items);
    std::string summary;
    for (std::int32_t i = 0; i < count; ++i) {
        Variant id;
        Variant value;
        if (byID) {
            EXPECT_EQ(byID->Get_IDs(Variant(i), id), S_OK);
        }
        EXPECT_EQ(items->Get_Items(Variant(i), value), S_OK);
        summary += (byID ? Text(id) : "") + "=" + Text(value) + ";";
    }
    return summary;
}

inline std::string Summary(const TComPtr<IIDItems> &items)
{
    return Summary(TComPtr<IItems>(static_cast<IItems *>(items.Get())));
}

// The tree as text, one line per item: depth, position, ID and type ID.
inline std::string DumpTree(TIFFStream &iff)
{
    std::ostringstream out;
    auto dump = [&](auto &self, PChunkItem item) -> void {
        for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
            out << child->nDepth << ' ' << child->nPosition << ' '
                << std::string(child->sID.Chars.data(), 4);
            if (child->sTypeID != TFourChars()) {
                out << '.' << std::string(child->sTypeID.Chars.data(), 4);
            }
            out << '\n';
            self(self, child);
        }
    };
    dump(dump, iff.Root());
    return out.str();
}

// A chunk stream over a memory stream holding `bytes`; the stream is freed at the end of
// the scope, running the closing step.
class TOpenIFF
{
public:
    explicit TOpenIFF(const std::string &bytes = {}, bool finalizing = false)
    {
        Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        Stream.SetPosition(0);
        IFF = CreateObject<TIFFStream>(&Stream, false, finalizing);
    }
    TOpenIFF(const TOpenIFF &) = delete;
    TOpenIFF &operator=(const TOpenIFF &) = delete;
    ~TOpenIFF() { IFF->Free(); }

    std::string Bytes()
    {
        return std::string(reinterpret_cast<const char *>(Stream.Memory()),
                           static_cast<std::size_t>(Stream.Size()));
    }
    // The tree a fresh reader finds in the current bytes equals the edited tree.
    bool TreeMatchesReopened()
    {
        TOpenIFF reopened(Bytes());
        return DumpTree(*reopened.IFF) == DumpTree(*IFF);
    }

    TMemoryStream Stream;
    TIFFStream *IFF = nullptr;
};

} // namespace kelvara::chunk_test
