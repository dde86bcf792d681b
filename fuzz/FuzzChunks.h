#pragma once

// Helpers shared by the fuzz targets that build or read chunk bytes.
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvara::fuzz {

[[noreturn]] inline void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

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

// A chunk stream over `stream`, which is filled with the bytes; nil when they are no chunk
// stream. The caller frees it before the stream goes.
inline TIFFStream *OpenChunkStream(TMemoryStream &stream, const void *bytes, std::size_t size)
{
    stream.WriteBuffer(bytes, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    try {
        return CreateObject<TIFFStream>(&stream, false, false);
    } catch (const Exception &) {
        return nullptr;
    }
}

// Runs `load` on the root of the chunk stream in the bytes, when they are one; the chunk
// errors that reading a damaged stream raises are no finding.
template <class F>
void LoadChunkStream(const void *bytes, std::size_t size, F load)
{
    TMemoryStream stream;
    TIFFStream *iff = OpenChunkStream(stream, bytes, size);
    if (iff == nullptr) {
        return;
    }
    try {
        load(iff, iff->Root());
    } catch (const Exception &) {
    }
    iff->Free();
}

// Saves `signal` into a new chunk stream with `options` and runs `load` on the saved chunk.
// When the save raises one of the program's exceptions nothing is loaded; with
// `saveFailure` that is a finding of this text.
template <class S, class F>
void SaveAndLoad(S &signal, std::uint32_t options, F load, const char *saveFailure = nullptr)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    try {
        (void)signal.SaveToIFFStream(iff, chunk, parent, options);
    } catch (const Exception &) {
        iff->Free();
        if (saveFailure != nullptr) {
            Finding(saveFailure);
        }
        return;
    }
    load(iff, chunk);
    iff->Free();
}

// Loads a signal from `chunk` and answers the load's result (LoadSaveResultNoData when it
// raised): the program's exceptions are answers; a load that leaves changes held is a
// finding.
template <class S>
std::uint32_t LoadSignal(S &signal, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    std::uint32_t result = LoadSaveResultNoData;
    try {
        result = signal.LoadFromIFFStream(&iff, chunk, options);
    } catch (const Exception &) {
    }
    if (signal.GetIsChanging() || signal.GetPendingChanges() != 0) {
        Finding("a load left the changes held");
    }
    return result;
}

// Saves `signal` into a new stream and loads it back into `target`.
template <class S, class T>
void SaveAndReload(S &signal, T &target, std::uint32_t options, const char *saveFailure = nullptr)
{
    SaveAndLoad(
        signal,
        options,
        [&](TIFFStream *iff, PChunkItem chunk) { (void)LoadSignal(target, *iff, chunk, options); },
        saveFailure);
}

} // namespace kelvara::fuzz
