/*
 * Throws the floating-point faults and finds out why a division gave no finite quotient.
 */
#include "platform/rtl/CheckedMath.h"

#include "platform/rtl/Exception.h"

namespace kelvara {

void RaiseInvalidOp()
{
    throw EInvalidOp();
}

void RaiseZeroDivide()
{
    throw EZeroDivide();
}

void RaiseOverflow()
{
    throw EOverflow();
}

double checked_math::CheckQuotient(double a, double b, double quotient)
{
    if (std::isnan(quotient)) {
        if (std::isnan(a) || std::isnan(b)) {
            return quotient;
        }
        RaiseInvalidOp();
    }
    // Tested before the zero divisor, because infinity over zero is no fault.
    if (std::isinf(a)) {
        return quotient;
    }
    if (b == 0.0) {
        RaiseZeroDivide();
    }
    RaiseOverflow();
}

} // namespace kelvara
