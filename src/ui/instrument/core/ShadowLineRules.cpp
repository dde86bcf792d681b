#include "ui/instrument/core/ShadowLineRules.h"

namespace kelvara {

namespace {

struct TDirectionStep
{
    std::int32_t DX;
    std::int32_t DY;
    // The side offset points up for horizontal and left for vertical segments: the
    // highlight edge lies at +P, the shadow edge at -P.
    std::int32_t PX;
    std::int32_t PY;
};

constexpr std::array<TDirectionStep, 4> DirectionSteps{{
    {1, 0, 0, -1},  // right
    {0, 1, -1, 0},  // down
    {-1, 0, 0, -1}, // left
    {0, -1, -1, 0}, // up
}};

TPoint Add(TPoint a, std::int32_t dx, std::int32_t dy) noexcept
{
    return {a.X + dx, a.Y + dy};
}

} // namespace

TDrawDirection ShadowDirection(TPoint from, TPoint to) noexcept
{
    for (std::size_t d = 0; d < DirectionSteps.size(); ++d) {
        const TDirectionStep &s = DirectionSteps[d];
        if ((to.X - from.X) * s.DX > 0 || (to.Y - from.Y) * s.DY > 0) {
            return static_cast<TDrawDirection>(d);
        }
    }
    return TDrawDirection::ddUp;
}

std::vector<TShadowStroke> ShadowSegment(TShadowLineState &state, TPoint to, bool bEnd)
{
    const TPoint c = state.Last;
    const TDrawDirection d = ShadowDirection(c, to);
    const TDirectionStep &s = DirectionSteps[static_cast<std::size_t>(d)];
    const auto di = static_cast<std::int32_t>(d);
    const auto last = static_cast<std::int32_t>(state.LastDrawDirection);
    const TDirectionStep &ls = DirectionSteps[static_cast<std::size_t>(last)];

    std::vector<TShadowStroke> strokes;
    if (state.DrawStartRounded) {
        strokes.push_back({TShadowColor::scShadow, Add(c, -s.DX, -s.DY), {}, true});
    }
    const TPoint e = Add(to, s.DX, s.DY);
    if (bEnd) {
        strokes.push_back({TShadowColor::scShadow, e, {}, true});
    }
    strokes.push_back({TShadowColor::scNormal, c, e, false});

    // After a quarter turn the edges start past the previous segment's band, so that they do
    // not draw over it; a straight continuation or a half turn joins without a shift (a shift
    // there would leave a gap in the edge) and without a corner pixel.
    const bool dl = d == TDrawDirection::ddDown || d == TDrawDirection::ddLeft;
    const bool cw = (di - last + 4) % 4 == 1;
    const bool ccw = (di - last + 4) % 4 == 3;
    const bool turn = !state.NewDrawStart && (cw || ccw);
    const std::int32_t sh = turn && cw == dl ? 2 : 0;
    strokes.push_back({TShadowColor::scHighlight,
                       Add(c, sh * s.DX + s.PX, sh * s.DY + s.PY),
                       Add(e, s.PX, s.PY),
                       false});
    const std::int32_t ss = turn && ccw == dl ? 1 : 0;
    strokes.push_back({TShadowColor::scShadow,
                       Add(c, ss * s.DX - s.PX, ss * s.DY - s.PY),
                       Add(e, -s.PX, -s.PY),
                       false});
    if (turn) {
        strokes.push_back(
            {TShadowColor::scCorner, Add(c, ls.DX - s.DX, ls.DY - s.DY), {}, true});
    }

    state.LastDrawDirection = d;
    state.NewDrawStart = false;
    state.DrawStartRounded = false;
    state.Last = to;
    return strokes;
}

std::int32_t TriggerKindImageIndex(TTriggerKind kind) noexcept
{
    switch (kind) {
    case TTriggerKind::tkRisingEdge: return 0;
    case TTriggerKind::tkFallingEdge: return 1;
    case TTriggerKind::tkInWindow: return 2;
    case TTriggerKind::tkOutWindow: return 3;
    case TTriggerKind::tkAnyEdge: return 4;
    case TTriggerKind::tkEnterWindow: return 5;
    case TTriggerKind::tkExitWindow: return 6;
    case TTriggerKind::tkPulsePositive: return 7;
    case TTriggerKind::tkPulseNegative: return 8;
    case TTriggerKind::tkPeriodRising: return 9;
    case TTriggerKind::tkPeriodFalling: return 10;
    case TTriggerKind::tkPulseWidthEither:
    case TTriggerKind::tkRuntPulsePositive:
    case TTriggerKind::tkRuntPulseNegative:
    case TTriggerKind::tkRuntPulseEither: return -1;
    }
    return -1;
}

} // namespace kelvara
