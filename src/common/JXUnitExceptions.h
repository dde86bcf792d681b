#pragma once

#include "platform/rtl/Exception.h"

#include <string_view>

namespace kelvara {

// Faults of unit texts (ParseUnit and the routines built on it). The messages are fixed
// English texts; the forms that take the unit text quote it.
class EJxUnit : public Exception
{
public:
    EJxUnit();
    const char *ClassName() const noexcept override { return "EJxUnit"; }

protected:
    explicit EJxUnit(WideString message);
};

// "Invalid unit." or "Invalid unit "<text>".".
class EJXUInvalid : public EJxUnit
{
public:
    EJXUInvalid();
    explicit EJXUInvalid(std::u16string_view unitString);
    const char *ClassName() const noexcept override { return "EJXUInvalid"; }

protected:
    struct TMessage
    {
        WideString Text;
    };
    explicit EJXUInvalid(TMessage message);
};

// "Invalid unit: operator missing before "("." or the same naming the unit text.
class EJXUOperatorMissingBeforeParenthesis : public EJXUInvalid
{
public:
    EJXUOperatorMissingBeforeParenthesis();
    explicit EJXUOperatorMissingBeforeParenthesis(std::u16string_view unitString);
    const char *ClassName() const noexcept override
    {
        return "EJXUOperatorMissingBeforeParenthesis";
    }
};

} // namespace kelvara
