#pragma once

#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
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
