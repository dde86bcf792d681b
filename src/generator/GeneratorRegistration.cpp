#include "generator/GeneratorRegistration.h"

#include "generator/model/GeneratorControlRules.h"

namespace kelvara {

void RegisterGeneratorLibrary()
{
    RegisterGeneratorEnumTexts();
}

} // namespace kelvara
