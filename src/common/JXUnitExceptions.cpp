/*
 * Builds the message texts of the unit exceptions. The public constructors compose a complete
 * sentence and hand it down the class chain to Exception.
 */
#include "common/JXUnitExceptions.h"

namespace kelvara {

EJxUnit::EJxUnit()
    : Exception(std::string_view("Unit error."))
{}

EJxUnit::EJxUnit(WideString message)
    : Exception(std::move(message))
{}

EJXUInvalid::EJXUInvalid()
    : EJxUnit(WideString(u"Invalid unit."))
{}

EJXUInvalid::EJXUInvalid(std::u16string_view unitString)
    : EJxUnit(u"Invalid unit \"" + WideString(unitString) + u"\".")
{}

// TMessage marks a finished sentence, so that a derived class does not land in the constructor
// that would quote its text as a unit.
EJXUInvalid::EJXUInvalid(TMessage message)
    : EJxUnit(std::move(message.Text))
{}

EJXUOperatorMissingBeforeParenthesis::EJXUOperatorMissingBeforeParenthesis()
    : EJXUInvalid(TMessage{u"Invalid unit: operator missing before \"(\"."})
{}

EJXUOperatorMissingBeforeParenthesis::EJXUOperatorMissingBeforeParenthesis(
    std::u16string_view unitString)
    : EJXUInvalid(TMessage{u"Invalid unit \"" + WideString(unitString)
                           + u"\": operator missing before \"(\"."})
{}

} // namespace kelvara
