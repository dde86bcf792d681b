#pragma once

#include <cstdint>

namespace kelvara {

// Result code of interface methods and device operations: negative means failure.
using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t code) noexcept
{
    return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// A device setting was written, moved to a limit of its allowed range.
inline constexpr HRESULT S_VALUE_AT_LIMIT = MakeHResult(0x20000001u);
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);

// Success: the top bit is clear.
constexpr bool Succeeded(HRESULT result) noexcept
{
    return result >= 0;
}

constexpr bool Failed(HRESULT result) noexcept
{
    return result < 0;
}

} // namespace kelvara
