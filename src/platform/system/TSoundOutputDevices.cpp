/*
 * Stands in for a sound card: one device keeps queued buffers in memory and finishes them only on
 * request, the other appends them to a WAV file and reports each one as soon as it is written.
 * Opening a stream checks the device number against the shared list; buffers are then queued on
 * the stream. Completion comes back as MM_WOM_DONE with the buffer's id, posted through the
 * receiver's message loop, so the receiver must outlive the stream.
 */
#include "platform/system/TSoundOutputDevices.h"

#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"

#include <algorithm>
#include <fstream>

namespace kelvara {

namespace {

// Appends the low `bytes` bytes of `value`, lowest first, whatever the host's byte order: 44100
// (0xAC44) in 2 bytes becomes 44 AC.
void PutLE(std::vector<char> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

} // namespace

TListedSoundOutput::TListedSoundOutput(std::vector<TSoundDeviceCaps> devices)
    : FDevices(std::move(devices))
{}

std::uint32_t TListedSoundOutput::DeviceCount()
{
    return static_cast<std::uint32_t>(FDevices.size());
}

bool TListedSoundOutput::DeviceCaps(std::uint32_t device, TSoundDeviceCaps &caps)
{
    if (FDevices.empty()) {
        return false;
    }
    // Tested before the range check, so the constant picks the first entry whatever its number.
    // With two devices, 0 and 1 are valid and 2 is refused with `caps` untouched.
    if (device == SoundDefaultDevice) {
        caps = FDevices.front();
        return true;
    }
    if (device >= FDevices.size()) {
        return false;
    }
    caps = FDevices[device];
    return true;
}

// ---- null device ----

class TNullSoundOutput::TStream final : public ISoundStream
{
public:
    TStream(TNullSoundOutput &owner, TMessageTarget &receiver)
        : FOwner(owner)
        , FReceiver(receiver)
    {}
    ~TStream() override
    {
        // Frees the owner's single slot so that Open works again; the played list and the counters
        // stay. The owner must therefore still exist when its stream is destroyed.
        FOwner.FOpen = nullptr;
        FOwner.FOpenDevice = SoundDefaultDevice;
        FOwner.FOpenFormat = {};
    }
    bool Queue(std::uint32_t bufferId, std::span<const std::uint8_t> bytes) override
    {
        FPending.push_back(bufferId);
        // The bytes are copied because the span only borrows the caller's memory.
        FOwner.FPlayed.push_back({bufferId, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        return true;
    }
    void Reset() override
    {
        // Dropped buffers get no done message, but they remain in the owner's played list.
        FPending.clear();
        ++FOwner.FResetCount;
    }
    bool FinishNext()
    {
        if (FPending.empty()) {
            return false;
        }
        const std::uint32_t id = FPending.front();
        FPending.pop_front();
        FReceiver.MessageLoop().PostMessage(FReceiver, MM_WOM_DONE, id);
        return true;
    }
    std::size_t PendingCount() const noexcept { return FPending.size(); }

private:
    TNullSoundOutput &FOwner;
    TMessageTarget &FReceiver;
    std::deque<std::uint32_t> FPending;
};

TNullSoundOutput::TNullSoundOutput(std::vector<TSoundDeviceCaps> devices)
    : TListedSoundOutput(std::move(devices))
{}

TNullSoundOutput::~TNullSoundOutput() = default;

std::unique_ptr<ISoundStream>
TNullSoundOutput::Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver)
{
    TSoundDeviceCaps caps;
    // Only one stream can be open at a time; a second Open fails until the first stream is
    // destroyed. `caps` is filled just to validate the device number.
    if (RefuseOpen || FOpen != nullptr || !TListedSoundOutput::DeviceCaps(device, caps)) {
        return nullptr;
    }
    auto stream = std::make_unique<TStream>(*this, receiver);
    // A non-owning pointer: the caller owns the stream, whose destructor clears it.
    FOpen = stream.get();
    FOpenDevice = device;
    FOpenFormat = format;
    ++FOpenCount;
    return stream;
}

std::size_t TNullSoundOutput::PendingCount() const noexcept
{
    return FOpen != nullptr ? FOpen->PendingCount() : 0;
}

bool TNullSoundOutput::FinishNext()
{
    return FOpen != nullptr && FOpen->FinishNext();
}

// ---- WAV file ----

class TWavFileSoundOutput::TStream final : public ISoundStream
{
public:
    TStream(const std::string &fileName, const TSoundFormat &format, TMessageTarget &receiver)
        : FFile(fileName, std::ios::binary | std::ios::trunc | std::ios::out)
        , FFormat(format)
        , FReceiver(receiver)
    {
        WriteHeader();
    }
    bool Good() const { return FFile.good(); }
    bool Queue(std::uint32_t bufferId, std::span<const std::uint8_t> bytes) override
    {
        // WriteHeader leaves the position just behind the header, so without this seek a second
        // buffer would overwrite the first.
        FFile.seekp(0, std::ios::end);
        FFile.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FDataBytes += static_cast<std::uint32_t>(bytes.size());
        // Renewing the header after each buffer keeps its sizes in step with the data, so no
        // closing step is needed.
        WriteHeader();
        FFile.flush();
        if (!FFile.good()) {
            return false;
        }
        FReceiver.MessageLoop().PostMessage(FReceiver, MM_WOM_DONE, bufferId);
        return true;
    }
    // Nothing is left to drop: Queue has already written each accepted buffer and posted its
    // message.
    void Reset() override {}

private:
    void WriteHeader()
    {
        std::vector<char> header;
        header.insert(header.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36: after 1000 data
        // bytes it is 1036.
        PutLE(header, 36 + FDataBytes, 4);
        header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutLE(header, 16, 4);
        PutLE(header, 1, 2);
        PutLE(header, FFormat.Channels, 2);
        PutLE(header, FFormat.SamplesPerSec, 4);
        PutLE(header, FFormat.SamplesPerSec * FFormat.BlockAlign(), 4);
        PutLE(header, FFormat.BlockAlign(), 2);
        PutLE(header, FFormat.BitsPerSample, 2);
        header.insert(header.end(), {'d', 'a', 't', 'a'});
        PutLE(header, FDataBytes, 4);
        FFile.seekp(0);
        FFile.write(header.data(), static_cast<std::streamsize>(header.size()));
    }

    std::ofstream FFile;
    TSoundFormat FFormat;
    TMessageTarget &FReceiver;
    std::uint32_t FDataBytes = 0;
};

TWavFileSoundOutput::TWavFileSoundOutput(std::string fileName,
                                         std::vector<TSoundDeviceCaps> devices)
    : TListedSoundOutput(std::move(devices))
    , FFileName(std::move(fileName))
{}

TWavFileSoundOutput::~TWavFileSoundOutput() = default;

std::unique_ptr<ISoundStream>
TWavFileSoundOutput::Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver)
{
    TSoundDeviceCaps caps;
    if (!TListedSoundOutput::DeviceCaps(device, caps)) {
        return nullptr;
    }
    auto stream = std::make_unique<TStream>(FFileName, format, receiver);
    // A file that cannot be created or written shows up here, after the header was tried.
    if (!stream->Good()) {
        return nullptr;
    }
    return stream;
}

} // namespace kelvara
