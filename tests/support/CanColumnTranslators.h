#pragma once

// The translator classes of a CAN message's columns as the program registers them: the
// frame's fields, then the J1939 fields of its identifier. For tests, benchmarks and fuzzers
// that fill the translator registry themselves.

#include "data/arrays/JXRecords.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/TElementTranslatorClasses.h"

namespace kelvara::testing {

inline void RegisterCanColumnTranslators(TElementTranslatorClasses &classes)
{
    for (const TElementTranslatorClass &c : {
             ElementTranslatorClassOf<TElementTranslatorCANID>(),
             ElementTranslatorClassOf<TElementTranslatorCANRTR>(),
             ElementTranslatorClassOf<TElementTranslatorCANIDE>(),
             ElementTranslatorClassOf<TElementTranslatorCANR1>(),
             ElementTranslatorClassOf<TElementTranslatorCANR0>(),
             ElementTranslatorClassOf<TElementTranslatorCANDLC>(),
             ElementTranslatorClassOf<TElementTranslatorCANData>(),
             ElementTranslatorClassOf<TElementTranslatorCANCRC>(),
             ElementTranslatorClassOf<TElementTranslatorCANCRCDelimiter>(),
             ElementTranslatorClassOf<TElementTranslatorCANAck>(),
             ElementTranslatorClassOf<TElementTranslatorCANFlags>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939Priority>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939PGN>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939SourceAddress>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939Reserved>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939DataPage>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939PDUFormat>(),
             ElementTranslatorClassOf<TElementTranslatorJ1939PDUSpecific>(),
         }) {
        classes.Add(GUID_TCANMessage, c);
    }
}

} // namespace kelvara::testing
