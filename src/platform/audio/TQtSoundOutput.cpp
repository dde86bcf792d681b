/*
 * Plays queued sound buffers through Qt Multimedia and tells a message target when each has been
 * handed over. The output object counts and describes devices and opens streams on them, looking a
 * device number up afresh on each call. A stream copies the bytes it is given into a queue;
 * queuing and a timer both run the same pump, which moves bytes to the audio sink as room appears
 * and posts MM_WOM_DONE with the buffer's id after the last one. A single output object is created
 * on install and dropped on removal.
 */
#include "platform/audio/TQtSoundOutput.h"

#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/system/ISoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace kelvara {

namespace {

// How often queued bytes are handed to the device.
constexpr int PumpIntervalMs = 10;

// Eight bits per sample gives unsigned samples; every other width is taken as signed 16-bit.
QAudioFormat FormatOf(const TSoundFormat &format)
{
    QAudioFormat result;
    result.setSampleRate(static_cast<int>(format.SamplesPerSec));
    result.setChannelCount(format.Channels);
    result.setSampleFormat(format.BitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return result;
}

std::uint32_t FormatMaskOf(const QAudioDevice &device)
{
    struct TRow
    {
        std::uint32_t Rate;
        std::uint16_t Channels;
        std::uint16_t Bits;
        std::uint32_t Flag;
    };
    static constexpr std::array<TRow, 12> Rows{{
        {11025, 1, 8, SoundFormat1M08},  {11025, 2, 8, SoundFormat1S08},
        {11025, 1, 16, SoundFormat1M16}, {11025, 2, 16, SoundFormat1S16},
        {22050, 1, 8, SoundFormat2M08},  {22050, 2, 8, SoundFormat2S08},
        {22050, 1, 16, SoundFormat2M16}, {22050, 2, 16, SoundFormat2S16},
        {44100, 1, 8, SoundFormat4M08},  {44100, 2, 8, SoundFormat4S08},
        {44100, 1, 16, SoundFormat4M16}, {44100, 2, 16, SoundFormat4S16},
    }};
    std::uint32_t mask = 0;
    // Each row is asked for separately: a device that takes only 44100 Hz at 16 bits, mono and
    // stereo, yields SoundFormat4M16 | SoundFormat4S16, and one that takes no row yields 0.
    for (const TRow &row : Rows) {
        if (device.isFormatSupported(FormatOf({row.Rate, row.Channels, row.Bits}))) {
            mask |= row.Flag;
        }
    }
    return mask;
}

// Push mode: a timer hands the queued bytes to the sink as far as it has room; a buffer
// is done once its last byte went to the sink.
class TQtSoundStream final : public ISoundStream
{
public:
    // Holds the receiver by reference, so the receiver must outlive the stream. The timer ticks
    // only while the creating thread runs an event loop.
    TQtSoundStream(const QAudioDevice &device, const QAudioFormat &format, TMessageTarget &receiver)
        : FSink(device, format)
        , FReceiver(receiver)
    {
        FDevice = FSink.start();
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Pump(); });
        FTimer.start(PumpIntervalMs);
    }
    ~TQtSoundStream() override
    {
        FTimer.stop();
        FSink.stop();
    }
    bool Started() const { return FDevice != nullptr && FSink.error() == QAudio::NoError; }

    bool Queue(std::uint32_t bufferId, std::span<const std::uint8_t> bytes) override
    {
        if (FDevice == nullptr) {
            return false;
        }
        FQueue.push_back({bufferId, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0});
        Pump();
        return true;
    }
    void Reset() override
    {
        FQueue.clear();
        // Resetting stops the sink, so it must be started again, and the new start supplies the
        // device that later writes go to.
        FSink.reset();
        FDevice = FSink.start();
    }

private:
    struct TBuffer
    {
        std::uint32_t Id;
        std::vector<std::uint8_t> Bytes;
        std::size_t Taken;
    };

    void Pump()
    {
        while (FDevice != nullptr && !FQueue.empty()) {
            TBuffer &buffer = FQueue.front();
            const qsizetype room = FSink.bytesFree();
            const std::size_t left = buffer.Bytes.size() - buffer.Taken;
            // A full sink ends the pump only when bytes remain; an empty buffer needs no room and
            // is reported done at once.
            if (left > 0 && room <= 0) {
                return;
            }
            // With 4000 bytes queued and room for 1500, a full write leaves Taken at 1500 and the
            // pump returns; a later tick with room for 3000 writes the other 2500 and completes
            // the buffer.
            const auto chunk = static_cast<qint64>(std::min<std::size_t>(left, static_cast<std::size_t>(room)));
            const qint64 written =
                chunk > 0 ? FDevice->write(reinterpret_cast<const char *>(buffer.Bytes.data() + buffer.Taken), chunk)
                          : 0;
            // After a failed write the buffer stays in front with Taken unchanged, so the next
            // pump offers the same bytes again.
            if (written < 0) {
                return;
            }
            buffer.Taken += static_cast<std::size_t>(written);
            if (buffer.Taken < buffer.Bytes.size()) {
                return;
            }
            // Copied out first, because pop_front destroys the buffer that the reference names.
            const std::uint32_t id = buffer.Id;
            FQueue.pop_front();
            FReceiver.MessageLoop().PostMessage(FReceiver, MM_WOM_DONE, id);
        }
    }

    QAudioSink FSink;
    QIODevice *FDevice = nullptr;
    QTimer FTimer;
    TMessageTarget &FReceiver;
    std::deque<TBuffer> FQueue;
};

class TQtSoundOutput final : public ISoundOutput
{
public:
    std::uint32_t DeviceCount() override
    {
        return static_cast<std::uint32_t>(QMediaDevices::audioOutputs().size());
    }
    bool DeviceCaps(std::uint32_t device, TSoundDeviceCaps &caps) override
    {
        const QAudioDevice found = Find(device);
        if (found.isNull()) {
            return false;
        }
        caps.Name = SoundDeviceName(found.description().toStdString());
        // A negative count would wrap to a large unsigned number, so it is raised to 0.
        caps.Channels = static_cast<std::uint16_t>(std::max(found.maximumChannelCount(), 0));
        caps.Formats = FormatMaskOf(found);
        return true;
    }
    std::unique_ptr<ISoundStream>
    Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver) override
    {
        const QAudioDevice found = Find(device);
        const QAudioFormat qtFormat = FormatOf(format);
        if (found.isNull() || !found.isFormatSupported(qtFormat)) {
            return nullptr;
        }
        auto stream = std::make_unique<TQtSoundStream>(found, qtFormat, receiver);
        if (!stream->Started()) {
            return nullptr;
        }
        return stream;
    }

private:
    static QAudioDevice Find(std::uint32_t device)
    {
        if (device == SoundDefaultDevice) {
            return QMediaDevices::defaultAudioOutput();
        }
        // The number is a position in the present list, so it can name another device once one is
        // added or removed. Past the end, a null device is answered, which callers test with
        // isNull.
        const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
        return device < static_cast<std::uint32_t>(devices.size()) ? devices[static_cast<qsizetype>(device)]
                                                                    : QAudioDevice();
    }
};

std::unique_ptr<TQtSoundOutput> gQtOutput;

} // namespace

void InstallQtSoundOutput()
{
    // A repeated install keeps the existing object, so streams and callers see no change of
    // output.
    if (!gQtOutput) {
        gQtOutput = std::make_unique<TQtSoundOutput>();
    }
    SetSoundOutput(gQtOutput.get());
}

void RemoveQtSoundOutput() noexcept
{
    // Unregisters only if this output is still the current one, leaving a different one in place,
    // and does so before the object is destroyed.
    if (gQtOutput && &SoundOutput() == gQtOutput.get()) {
        SetSoundOutput(nullptr);
    }
    gQtOutput.reset();
}

} // namespace kelvara
