/*
 * Runs a published method of the target object, looked up by name.
 */
#include "foundation/TJxActionObject.h"

#include "foundation/TObject.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

void TJxActionObject::AfterConstruction()
{
    TInterfaced::AfterConstruction();
    // Checking at set-up makes a wrong name fail when the item is created, not at its first
    // execution.
    if (FindPublishedMethod(*FTargetObject, MemberName()) == nullptr) {
        throw Exception(ClassName() + ": Routine " + std::string(MemberName())
                        + " not found in target object " + FTargetObject->ClassName() + ".");
    }
}

void TJxActionObject::Execute()
{
    if (FEnabled) {
        DoExecute();
    }
}

void TJxActionObject::DoExecute()
{
    CallPublishedMethod(*FTargetObject, MemberName());
}

} // namespace kelvara
