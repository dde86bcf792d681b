#pragma once

#include "instruments/combined/ICombiInstrument.h"
#include "instruments/combined/II2CHost.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/hw/TestInstrument.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvara::test {

// Coupling boards on a bench: each board is a 16-bit port chip at 0x27 as the board driver
// sees it, and cables join a detect line of one board to a detect line of another. A line
// reads high while its own board drives it high or the board at the other end of its cable
// does; an undriven line reads low. Every register write is logged per board as "cmd data..".
class TCableBench
{
public:
    struct TBoard
    {
        // Registers 2..7: outputs, polarity, directions (bit set: input).
        std::array<std::uint8_t, 8> Registers{0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        // Extension connected on side 0, 1.
        std::array<bool, 2> Extension{false, false};
        // Bits 4 to 7 of input port 1; all set on a coupling board.
        std::uint8_t Identification = 0xF0;
        std::uint8_t Pointer = 0;
        std::vector<std::string> Log;
    };

    std::vector<TBoard> Boards;

    std::size_t AddBoard()
    {
        Boards.emplace_back();
        return Boards.size() - 1;
    }
    // Cables line `lineA` of board a to line `lineB` of board b.
    void Cable(std::size_t a, int lineA, std::size_t b, int lineB)
    {
        FCables[{a, lineA}] = {b, lineB};
        FCables[{b, lineB}] = {a, lineA};
    }
    bool Drives(std::size_t board, int line) const
    {
        const auto &r = Boards[board].Registers;
        return (r[7] >> line & 1) == 0 && (r[3] >> line & 1) != 0;
    }
    bool LineHigh(std::size_t board, int line) const
    {
        if (Drives(board, line)) {
            return true;
        }
        const auto it = FCables.find({board, line});
        return it != FCables.end() && Drives(it->second.first, it->second.second);
    }
    bool AnyLineDriven() const
    {
        for (std::size_t b = 0; b < Boards.size(); ++b) {
            if (Drives(b, 0) || Drives(b, 1)) {
                return true;
            }
        }
        return false;
    }

    std::int32_t Read(std::size_t board, void *pBuf, std::uint32_t dwSize)
    {
        auto *bytes = static_cast<std::uint8_t *>(pBuf);
        TBoard &b = Boards[board];
        for (std::uint32_t i = 0; i < dwSize; ++i) {
            const auto reg = static_cast<std::uint8_t>((b.Pointer + i) % 8);
            bytes[i] = reg == 0 ? 0 : reg == 1 ? InputPort1(board) : b.Registers[reg];
        }
        return 0;
    }
    std::int32_t Write(std::size_t board, const void *pBuf, std::uint32_t dwSize)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(pBuf);
        TBoard &b = Boards[board];
        b.Pointer = bytes[0] % 8;
        std::string text = std::to_string(b.Pointer);
        for (std::uint32_t i = 1; i < dwSize; ++i) {
            const auto reg = static_cast<std::uint8_t>((b.Pointer + i - 1) % 8);
            if (reg >= 2) {
                b.Registers[reg] = bytes[i];
            }
            text += " " + std::to_string(bytes[i]);
        }
        if (dwSize > 1) {
            b.Log.push_back(text);
        }
        return 0;
    }

private:
    std::uint8_t InputPort1(std::size_t board) const
    {
        const TBoard &b = Boards[board];
        auto value = static_cast<std::uint8_t>(b.Identification & 0xF0);
        for (int line = 0; line <= 1; ++line) {
            if (LineHigh(board, line)) {
                value |= static_cast<std::uint8_t>(1u << line);
            }
            if (!b.Extension[static_cast<std::size_t>(line)]) {
                value |= static_cast<std::uint8_t>(4u << line);
            }
        }
        return value;
    }

    std::map<std::pair<std::size_t, int>, std::pair<std::size_t, int>> FCables;
};

// An instrument with a classic coupling whose I2C host reaches one board of a bench (or no
// board: every transfer fails). Its settings are those of the test instrument.
class TCabledInstrument final : public TInterfaced<TTestInstrument, II2CHost, ICoupling>
{
public:
    TCabledInstrument(TCableBench *bench, std::ptrdiff_t board)
        : TInterfaced(1)
        , FBench(bench)
        , FBoard(board)
    {}

    std::int32_t Read(std::uint32_t dwAddress, void *pBuf, std::uint32_t dwSize, bool) override
    {
        return FBoard < 0 || dwAddress != 0x27
                   ? 1
                   : FBench->Read(static_cast<std::size_t>(FBoard), pBuf, dwSize);
    }
    std::int32_t
    Write(std::uint32_t dwAddress, const void *pBuf, std::uint32_t dwSize, bool) override
    {
        return FBoard < 0 || dwAddress != 0x27
                   ? 1
                   : FBench->Write(static_cast<std::size_t>(FBoard), pBuf, dwSize);
    }
    bool GetHasDataOKIn() override { return true; }
    bool GetUseDataOKIn() override { return false; }
    void SetUseDataOKIn(bool) override {}

private:
    TCableBench *FBench;
    std::ptrdiff_t FBoard;
};

// A stand-in for a demonstration oscilloscope: only its kind matters to a search.
class TDemoLike final : public TInterfaced<TInterfacedHideObject, ICoupling, IDemoInstrument>
{
public:
    bool GetHasDataOKIn() override { return true; }
    bool GetUseDataOKIn() override { return false; }
    void SetUseDataOKIn(bool) override {}
    TScopeType GetScopeType() override { return TScopeType::stCS31; }
    TComPtr<IDemoCoupler> GetCoupler() override { return nullptr; }
    void SetCoupler(IDemoCoupler *) override {}
    double GetStartTime() override { return 0; }
    void SetStartTime(double) override {}
    double GetTriggerTime() override { return 0; }
    void SetTriggerTime(double) override {}
    double CalcTriggerTime() override { return -1; }
    void TriggerAt(double) override {}
};

// A combined instrument as a search sees it: it is never a member of a group.
class TCombiLike final : public TInterfaced<TInterfacedHideObject, ICoupling, ICombiInstrument>
{
public:
    bool GetHasDataOKIn() override { return true; }
    bool GetUseDataOKIn() override { return false; }
    void SetUseDataOKIn(bool) override {}
    TComPtr<IInstrument> GetInstrument(std::int32_t) override { return nullptr; }
    std::int32_t GetInstrumentCount() override { return 0; }
    bool CanAdd(IInstrument *) override { return false; }
    void Add(IInstrument *) override {}
    bool AddMultiple(std::vector<TComPtr<IInterface>> &) override { return false; }
    TComPtr<IInstrument> Extract(std::int32_t) override { return nullptr; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void UpdateCoupling() override {}
};

} // namespace kelvara::test
