/*
 * Registers the texts of the generator's enumerations, then one "Default" layout for each of two
 * toolbars, given as a comma-separated list of item names.
 */
#include "generator/GeneratorRegistration.h"

#include "generator/model/GeneratorControlRules.h"
#include "ui/schemes/ToolbarLayouts.h"

namespace kelvara {

void RegisterGeneratorLibrary()
{
    RegisterGeneratorEnumTexts();
    RegisterToolbarLayout(u"GeneratorTop",
                          u"Default",
                          u"TActionGeneratorLoad,TActionGeneratorSave,TActionGeneratorSaveAs,"
                          u"TActionGeneratorReLoad,TActionHelp,TActionAlwaysOnTop,"
                          u"TActionColorScheme,TActionSettings");
    // Adjacent literals join with nothing between them, so each piece but the last must end in its
    // comma; without it two names would fuse into one. The four separators carry different
    // numbers, so no name occurs twice in the list.
    RegisterToolbarLayout(
        u"GeneratorBottom",
        u"Default",
        u"TActionGeneratorOutput,TActionGeneratorOutputInvert,CustomizerUniqueSeparator125,"
        u"TActionGeneratorStartStopContinous,TItemGeneratorBurstMode,"
        u"CustomizerUniqueSeparator123,TActionGeneratorMode,CustomizerUniqueSeparator122,"
        u"TActionGeneratorSweep,TActionGeneratorSweepLogarithmic,CustomizerUniqueSeparator124,"
        u"TActionGeneratorSignalTypeSine,TActionGeneratorSignalTypeTriangle,"
        u"TActionGeneratorSignalTypeSquare,TActionGeneratorSignalTypePulse,"
        u"TActionGeneratorSignalTypeDC,TActionGeneratorSignalTypeNoise,"
        u"TActionGeneratorSignalTypeArbitrary");
}

} // namespace kelvara
