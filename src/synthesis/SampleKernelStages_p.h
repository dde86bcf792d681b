// The output stages of the sample loops and the roundings they build on. A part of
// SampleKernels_p.h, included the same way: no include guard, no includes.

// x - floor(x) for finite x, 0 for NaN and infinities; in [0, 1] for every x (a tiny
// negative x gives 1). Without the rounding instructions floor comes from the rounding of
// x +- 2^52, exact below 2^52 in magnitude; larger doubles are whole numbers and give 0.
inline double Fraction(double x) noexcept
{
#if KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
    const double fraction = x - std::floor(x); // NaN for NaN and infinities
    return fraction == fraction ? fraction : 0.0;
#else
    constexpr double big = 0x1p52;
    const double shift = std::copysign(big, x);
    double whole = (x + shift) - shift;
    whole = whole > x ? whole - 1.0 : whole;
    return std::fabs(x) < big ? x - whole : 0.0;
#endif
}

// Fraction for a finite x below 2^51 in magnitude, where the checks for the other values
// fall away.
inline double FractionOfSmall(double x) noexcept
{
#if KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
    return x - std::floor(x);
#else
    constexpr double big = 0x1p52;
    const double shift = std::copysign(big, x);
    const double whole = (x + shift) - shift;
    return x - (whole > x ? whole - 1.0 : whole);
#endif
}

// The whole number nearest to x, halves to even, for |x| below 2^51: the rounding
// instruction, or the rounding of x + 1.5 * 2^52 (the program never changes the rounding
// mode). Callers bound x first.
inline double RoundSmall(double x) noexcept
{
#if KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
    return std::nearbyint(x);
#else
    constexpr double shift = 0x1.8p52;
    return (x + shift) - shift;
#endif
}

// The output stage of one loop: limits a value to the range when Clamp, converts and stores.
// Checked loops test for the values that raise; unchecked loops run only where the bounds of
// the block rule those values out.
template <typename TOutput, bool Clamp, bool Checked>
struct TStage
{
    static constexpr bool Clamps = Clamp;
    static constexpr bool Checks = Checked;

    double lo;
    double hi;
    std::int64_t loWhole;
    std::int64_t hiWhole;

    explicit TStage(const TEffectiveRange<TOutput> &range)
        : lo(range.lo)
        , hi(range.hi)
        , loWhole(range.loWhole)
        , hiWhole(range.hiWhole)
    {
        if constexpr (IsIntegerOutput<TOutput> && !Checked) {
            // The values stay below 2^49 in magnitude, so ends beyond 2^52 never apply, and
            // the whole-block fill has handled the ends that every value lies beyond.
            lo = lo < -0x1p52 ? -0x1p52 : lo;
            hi = hi > 0x1p52 ? 0x1p52 : hi;
        }
    }

    TOutput operator()(double value) const
    {
        if constexpr (IsIntegerOutput<TOutput>) {
            if constexpr (Checked) {
                std::int64_t whole = Round(value);
                whole = whole < loWhole ? loWhole : whole > hiWhole ? hiWhole : whole;
                return static_cast<TOutput>(whole);
            } else {
                double whole = RoundSmall(value);
                if constexpr (Clamp) {
                    whole = whole < lo ? lo : whole > hi ? hi : whole;
                }
                // The whole number lies inside the type's limits here.
                if constexpr (sizeof(TOutput) < 4 || std::is_same_v<TOutput, std::int32_t>) {
                    return static_cast<TOutput>(static_cast<std::int32_t>(whole));
                } else {
                    return static_cast<TOutput>(static_cast<std::int64_t>(whole));
                }
            }
        } else {
            if constexpr (Clamp && Checked) {
                if (std::isnan(value)) {
                    RaiseInvalidOp();
                }
            }
            if constexpr (Clamp) {
                value = lo > value ? lo : value > hi ? hi : value;
            }
            if constexpr (std::is_same_v<TOutput, float> && Checked) {
                if (ExceedsSingle(value)) {
                    RaiseOverflow();
                }
            }
            return static_cast<TOutput>(value);
        }
    }
};

// Stores a ready element: the square without noise, whose two levels passed the output
// stage once.
struct TElementStage
{
    template <typename TElement>
    TElement operator()(TElement element) const noexcept
    {
        return element;
    }
};

// Calls run(stage) with the output stage that a path needs: clamped unless every value that
// the path can produce, from `low` to `high`, lies inside the range; checked unless the
// magnitude bound `magnitude` of its values rules out every value that raises.
template <typename TOutput, typename TRun>
void WithStage(const TEffectiveRange<TOutput> &range,
               bool alwaysClamp,
               double low,
               double high,
               double magnitude,
               TRun &&run)
{
    const bool clamp = range.limited && (alwaysClamp || !(low >= range.lo && range.hi >= high));
    if constexpr (IsIntegerOutput<TOutput>) {
        if (!(magnitude <= UncheckedIntegerBound)) {
            run(TStage<TOutput, true, true>(range));
        } else if (clamp) {
            run(TStage<TOutput, true, false>(range));
        } else {
            run(TStage<TOutput, false, false>(range));
        }
    } else {
        constexpr bool single = std::is_same_v<TOutput, float>;
        const bool checked =
            single ? !(magnitude <= UncheckedSingleBound) : !std::isfinite(magnitude);
        if (clamp) {
            if (checked) {
                run(TStage<TOutput, true, true>(range));
            } else {
                run(TStage<TOutput, true, false>(range));
            }
        } else if (single && checked) {
            run(TStage<TOutput, false, true>(range));
        } else {
            run(TStage<TOutput, false, false>(range));
        }
    }
}

// Turns a run-time flag into a compile-time one.
template <typename TRun>
void WithFlag(bool flag, TRun &&run)
{
    if (flag) {
        run(std::true_type{});
    } else {
        run(std::false_type{});
    }
}
