#pragma once

#include "platform/com/TComPtr.h"
#include "processing/workers/FourierWindow.h"

#include <cstdint>

namespace kelvara {

class ISource;
struct TChunkItem;

// A memory-hold block: keeps a copy of its sources' data (a graph's references).
class IMemHold : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{BF2612BB-4F83-4CBF-8B01-46942C23209D}");

    // Copies the current data of every connected source.
    virtual void Sample() = 0;
    // The colour kept for the graph's line of the held data; -1 when none.
    virtual std::int32_t GetSourceLineColor() = 0;
    // Stores the colour without announcing a change.
    virtual void SetSourceLineColor(std::int32_t value) = 0;

protected:
    ~IMemHold() = default;
};

// A logarithm block (one source).
class ILog : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{9CD916B6-BA73-4DA7-9D5A-7B547488D752}");

protected:
    ~ILog() = default;
};

// The absolute-value block.
class IABS : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{31C7F89A-14C2-4D48-B136-D3AAB56CD7B2}");

protected:
    ~IABS() = default;
};

// The integrator.
class IIntegrate : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{43C93DCA-6B27-4B4F-A710-FF1BBDFC461E}");

protected:
    ~IIntegrate() = default;
};

// The first-order low pass.
class ILowPass : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{338121A2-313E-4BC2-BE80-9CD24F0D6288}");

protected:
    ~ILowPass() = default;
};

// The EMI block.
class IIOEMI : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E71539EC-324B-4741-86CE-2AC659019A8E}");

protected:
    ~IIOEMI() = default;
};

// A mathematics block over its inputs: one bit of the operation mask per input, a set bit
// subtracting (or dividing by) that input.
class ICustomMath : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{40FA065F-3059-4A71-A94A-E37FAF3BEC96}");

    virtual void SetOperationMask(std::uint32_t value) = 0;
    virtual std::uint32_t GetOperationMask() = 0;

protected:
    ~ICustomMath() = default;
};

// The add/subtract block.
class IAddSubtract : public ICustomMath
{
public:
    static constexpr TGUID IID = TGUID::FromText("{D882D37F-373A-4459-934B-AF1AAA94E022}");

protected:
    ~IAddSubtract() = default;
};

// The multiply/divide block.
class IMultiplyDivide : public ICustomMath
{
public:
    static constexpr TGUID IID = TGUID::FromText("{6D3383B5-99B2-44D6-A84B-DC879E0AFC14}");

protected:
    ~IMultiplyDivide() = default;
};

// A data collector: a block that records its source for a set duration.
class IDataCollector : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{AF04AB7C-8F33-495C-8CFD-33452D41C76E}");

protected:
    ~IDataCollector() = default;
};

// A spectrum block.
class IFFT : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F051AAE5-FBC4-4AB4-A986-34B6DAB8068F}");

    virtual TWindowType GetWindowType() = 0;
    virtual void SetWindowType(TWindowType value) = 0;

protected:
    ~IFFT() = default;
};

// The class identifiers of the blocks that graphs put in front of their lines, created
// through the registry of signal classes (GetAvailableSignals): the spectrum block and the
// logarithm block.
inline constexpr TGUID CLSID_TIOFFT = TGUID::FromText("{B092F0E1-12F5-40EA-B8AC-687D82203AAA}");
inline constexpr TGUID CLSID_TIOLog = TGUID::FromText("{6B0E646D-6742-4295-B5B5-CA1E45334F95}");
// The memory holds of one, two and three sources: a graph's reference copies of its lines.
inline constexpr TGUID CLSID_TIOMemHold =
    TGUID::FromText("{F02274C2-0209-463D-B1BE-D46B81E6D050}");
inline constexpr TGUID CLSID_TIOMemHold2 =
    TGUID::FromText("{2477353A-D129-47E6-9F4D-DD92B66B710C}");
inline constexpr TGUID CLSID_TIOMemHold3 =
    TGUID::FromText("{35DFE250-FD98-46D2-B030-339BA6834589}");

// The object that owns `source` (an output's processing block); nil for none.
TComPtr<IInterface> SourceBlock(ISource *source);

// The first output container (a "RIFF" chunk of type "SRC ") below a block's chunk; nil
// when there is none.
TChunkItem *FirstOutputChunk(TChunkItem *blockChunk) noexcept;

// Whether `source` shows held data: an output of a memory-hold block, or of a logarithm
// block whose first input comes from a memory-hold block. Such sources are references.
bool IsHeldDataSource(ISource *source);

} // namespace kelvara
