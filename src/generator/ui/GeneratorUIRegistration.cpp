/*
 * Registers what generator windows are built from, namely the action classes, the item classes and
 * the factory that makes the window, and takes it all back at program end. Registration fills both
 * lists before it installs the factory; unregistration withdraws the factory before it empties
 * them, so that no window is opened through it once the lists are gone.
 */
#include "generator/ui/GeneratorUIRegistration.h"

#include "generator/ui/GeneratorActions.h"
#include "generator/ui/GeneratorImageLists.h"
#include "generator/ui/GeneratorItems.h"
#include "generator/ui/TAWGForm.h"

namespace kelvara {

void RegisterGeneratorUI()
{
    FreeGeneratorActionClasses();
    FreeGeneratorItemClasses();
    GeneratorActionClasses() = {
        GeneratorActionClassOf<TActionGeneratorOutput>("TActionGeneratorOutput"),
        GeneratorActionClassOf<TActionGeneratorOutputInvert>("TActionGeneratorOutputInvert"),
        GeneratorActionClassOf<TActionGeneratorStartStopContinous>(
            "TActionGeneratorStartStopContinous"),
        GeneratorActionClassOf<TActionGeneratorSignalTypeSine>("TActionGeneratorSignalTypeSine"),
        GeneratorActionClassOf<TActionGeneratorSignalTypeTriangle>(
            "TActionGeneratorSignalTypeTriangle"),
        GeneratorActionClassOf<TActionGeneratorSignalTypeSquare>(
            "TActionGeneratorSignalTypeSquare"),
        GeneratorActionClassOf<TActionGeneratorSignalTypeDC>("TActionGeneratorSignalTypeDC"),
        GeneratorActionClassOf<TActionGeneratorSignalTypeNoise>("TActionGeneratorSignalTypeNoise"),
        GeneratorActionClassOf<TActionGeneratorSignalTypeArbitrary>(
            "TActionGeneratorSignalTypeArbitrary"),
        GeneratorActionClassOf<TActionGeneratorSignalTypePulse>("TActionGeneratorSignalTypePulse"),
        GeneratorActionClassOf<TActionGeneratorMode>("TActionGeneratorMode"),
        GeneratorActionClassOf<TActionGeneratorSweep>("TActionGeneratorSweep"),
        GeneratorActionClassOf<TActionGeneratorSweepLogarithmic>(
            "TActionGeneratorSweepLogarithmic"),
    };
    // The text is the name the item gets in the window, and toolbar layouts find items by that
    // name, so a changed spelling no longer matches layouts stored with the old one.
    GeneratorItemClasses() = {
        RegisteredClassOf<QAction, TItemGeneratorBurstMode>("TItemGeneratorBurstMode"),
    };
    SetGeneratorWindowFactory(&CreateGeneratorWindow);
}

void UnregisterGeneratorUI() noexcept
{
    SetGeneratorWindowFactory(nullptr);
    FreeGeneratorActionClasses();
    FreeGeneratorItemClasses();
    FreeBurstModeImages();
}

} // namespace kelvara
