#pragma once

#include <cstdint>

namespace kelvara {

// The heights the maker's logo is drawn in.
inline constexpr std::int32_t LogoHeights[] = {16, 24, 32, 40, 48};

// The drawn height for a requested height: 48 from 48 up, 0 (no logo) below 16, otherwise
// the largest of LogoHeights not above the request.
std::int32_t LogoHeightFor(std::int32_t requested) noexcept;
// The width of a picture of `pictureWidth` × `pictureHeight` drawn `height` high, rounded
// half to even; 0 without a picture (either size 0).
std::int32_t
LogoWidthFor(std::int32_t height, std::int32_t pictureWidth, std::int32_t pictureHeight) noexcept;

} // namespace kelvara
