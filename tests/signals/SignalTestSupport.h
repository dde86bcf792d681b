/*
 * Supplies the signals that the tests connect, load and save, and a listener for their changes.
 * The classes override the hooks of the real base classes, push lines of text into a log owned by
 * the test, and raise or refuse when a flag says so. Several objects can share one log, which then
 * shows the order of events between them. Objects are created through Make, which answers the
 * reference that keeps them alive, and gAlive follows their construction and destruction.
 */
#pragma once

#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "platform/rtl/Exception.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/TCustomSink.h"
#include "signals/TCustomSource.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kelvara::signal_test {

using TLog = std::vector<std::string>;

// Living test signals; every test ends with none left.
inline int gAlive = 0;

inline std::string Hex(std::uint32_t value)
{
    // A 32-bit value has at most eight hex digits, so 16 characters leave room for the terminator.
    // There is no padding or prefix: 10 gives "A".
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// A sink that logs its notifications as "<tag> <event>" and may raise from them.
class TTestSink : public TCustomSink
{
public:
    // A null log switches logging off. The log is not owned, so it has to outlive the sink.
    explicit TTestSink(TLog *log = nullptr, std::string tag = "sink")
        : Log(log)
        , Tag(std::move(tag))
    {
        ++gAlive;
    }
    ~TTestSink() override { --gAlive; }

    // Writes the inherited field directly, so no setter of the base class takes part.
    void SetMulti(bool value) { FMultiConnect = value; }
    void SetMask(std::uint32_t value) { FSupportedDataTypesSI = value; }

    TLog *Log;
    std::string Tag;
    bool RaiseOnCompatible = false;
    bool RaiseOnConnected = false;
    std::uint32_t LastChanges = 0;
    int ChangedCalls = 0;

protected:
    // The new sink has no log and the default tag, so a copy made through it writes nothing into
    // the log of its original.
    TCustomSignal *NewInstance() const override { return CreateObject<TTestSink>(); }
    void Write(const std::string &text) const
    {
        if (Log != nullptr) {
            Log->push_back(Tag + " " + text);
        }
    }
    bool Compatible(ISource *aSource) override
    {
        if (RaiseOnCompatible) {
            throw EAbort();
        }
        return TCustomSink::Compatible(aSource);
    }
    void SourceConnected() override
    {
        // The base class finishes first and the line is logged before the exception, so a test
        // that raises here still finds "connected" in its log.
        TCustomSink::SourceConnected();
        Write("connected");
        if (RaiseOnConnected) {
            throw EAbort();
        }
    }
    void SourceDisconnecting(std::int32_t nIndex) override
    {
        // Logged before the base class acts, so anything that it sets off in turn appears after
        // this line. TTestSource logs after its base class instead.
        Write("disconnecting " + std::to_string(nIndex));
        TCustomSink::SourceDisconnecting(nIndex);
    }
    void SourceDisconnected() override
    {
        Write("disconnected");
        TCustomSink::SourceDisconnected();
    }
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        // Changes are counted and not logged, so they add no lines to logs that test the order of
        // connections.
        ++ChangedCalls;
        LastChanges = dwChanges;
        TCustomSink::SourceChanged(aSource, dwChanges);
    }
};

// A source that logs its notifications and may refuse or raise.
class TTestSource : public TCustomSource
{
public:
    explicit TTestSource(TLog *log = nullptr,
                         std::string tag = "source",
                         IInterface *controller = nullptr)
        : TCustomSource(controller)
        , Log(log)
        , Tag(std::move(tag))
    {
        ++gAlive;
    }
    ~TTestSource() override { --gAlive; }

    void SetMulti(bool value) { FMultiConnect = value; }
    void SetMaxSinks(std::int32_t value) { FMaxSinkCount = value; }
    // Answers a time chosen by the test, which keeps results independent of the clock.
    TDateTime GetNewDataDateTime() override { return NewDataTime; }

    TLog *Log;
    std::string Tag;
    bool Refuse = false;
    bool RaiseOnCompatible = false;
    bool NewDataOnLoad = false;
    double NewDataTime = 0;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TTestSource>(); }
    std::uint32_t LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override
    {
        const std::uint32_t result = TCustomSource::LoadData(aIFF, aChunk, dwOptions);
        // Reports a change from within the load, after the base class has read its data. The
        // result of the load is passed on unaltered.
        if (NewDataOnLoad) {
            Changed(0x80000000);
        }
        return result;
    }
    void Write(const std::string &text) const
    {
        if (Log != nullptr) {
            Log->push_back(Tag + " " + text);
        }
    }
    // The base class is not asked, so any sink is accepted unless a flag is set. Raising takes
    // precedence over refusing.
    bool Compatible(ISink *) override
    {
        if (RaiseOnCompatible) {
            throw EAbort();
        }
        return !Refuse;
    }
    void SinkConnected() override
    {
        TCustomSource::SinkConnected();
        Write("connected");
    }
    void SinkDisconnected() override
    {
        TCustomSource::SinkDisconnected();
        Write("disconnected");
    }
};

// A source with a sample buffer of its data type, sized with its data size. Above 2^20
// samples the buffer stays at that many, for tests that only save such a size.
class TBufferSource : public TTestSource
{
public:
    using TTestSource::TTestSource;

    // An empty vector may answer a pointer that is not null, so the case without samples is made
    // explicit.
    void *GetDataPointer() override { return Buffer.empty() ? nullptr : Buffer.data(); }
    void SetDataSize(std::int64_t value) override
    {
        TTestSource::SetDataSize(value);
        // The width comes from the data type in force now, so a test sets the type before the
        // size. Two Float64 samples give 16 bytes, and a negative size gives none. Every call
        // zeroes the whole buffer.
        const std::int32_t size = DataTypeSize(GetDataTypeSI());
        Buffer.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(value, 0, 1 << 20))
                          * static_cast<std::size_t>(std::max(size, 0)),
                      0);
    }
    template <class T>
    T *Samples()
    {
        // Nothing is converted: T has to be the type that the samples currently have.
        return reinterpret_cast<T *>(Buffer.data());
    }

    std::vector<std::uint8_t> Buffer;

protected:
    // Overridden again so that a copy has a buffer too and is not a plain TTestSource.
    TCustomSignal *NewInstance() const override { return CreateObject<TBufferSource>(); }
};

// Logs a signal's change notification as "<tag> changing" and "<tag> changed <hex>".
class TChangeLog
{
public:
    TChangeLog(IInterface *signal, TLog &log, std::string tag = "listener")
        : FLog(log)
        , FTag(std::move(tag))
    {
        // Both events are set before connecting, so no notification can arrive without a handler.
        FSink.OnSourceChanging = TChangingEvent(this, &TChangeLog::Changing);
        FSink.OnSourceChanged = TChangedEvent(this, &TChangeLog::Changed);
        FSink.Connect(signal);
    }
    ~TChangeLog() { FSink.Disconnect(); }
    // The events hold the address of this object, which a copy would not update.
    TChangeLog(const TChangeLog &) = delete;
    TChangeLog &operator=(const TChangeLog &) = delete;

    bool RaiseOnChanged = false;

private:
    void Changing(TObject *, IInterface *) { FLog.push_back(FTag + " changing"); }
    void Changed(TObject *, IInterface *, std::uint32_t changes)
    {
        FLog.push_back(FTag + " changed " + Hex(changes));
        if (RaiseOnChanged) {
            throw EAbort();
        }
    }

    TLog &FLog;
    std::string FTag;
    TSourceEventsSingleSink FSink;
};

// Makes a test signal and answers its first reference. Sources publish their range as a
// range Variant, whose type the program registers at start-up.
template <class T, class I, class... Args>
TComPtr<I> Make(T *&object, Args &&...args)
{
    // Runs for every object made, so registering has to bear being repeated.
    RegisterRangeVariantType();
    object = CreateObject<T>(std::forward<Args>(args)...);
    // The caller has to keep this reference, as the plain pointer in object does not hold the
    // signal.
    return TComPtr<I>(object);
}

} // namespace kelvara::signal_test
