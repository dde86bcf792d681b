/*
 * Checks which element translators the program's own bindings put in the registry, and in which
 * order. Lookups go by plain element type, by record identifier or by an array whose element type
 * is a record. Translators are then created by class identifier for each catalogue row. The order
 * matters as much as the content, because it becomes the order of the columns shown for a record.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsRecord.h"
#include "protocols/elements/ElementTranslatorsSPI.h"
#include "protocols/elements/ElementTranslatorsStd.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TAvailableSignals.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Reduces the classes to their identifiers, so that one vector comparison checks the number, the
// order and the identity of the entries together.
std::vector<TGUID> GUIDs(const TCustomElementTranslatorClassDynArray &classes)
{
    std::vector<TGUID> guids;
    for (const TElementTranslatorClass &c : classes) {
        guids.push_back(c.ClassGUID);
    }
    return guids;
}

// The registry as the program fills it at start-up: every row of the catalogue is bound.
TEST(ElementTranslatorCatalogueTest, StartUpRegistersTheTranslatorsOfEveryKeyInOrder)
{
    // Clears the registries on each way out of the test, including an early return from an ASSERT,
    // so later tests in the same process do not find these entries.
    struct TFree
    {
        ~TFree()
        {
            FreeAvailableSignals();
            FreeElementTranslatorClasses();
            TWorkerResample::FreeAvailableMethods();
        }
    } free;
    const TObjectCatalogueBindings bindings = ProgramObjectCatalogueBindings();
    // A row is bound by its class name. Checking the names before registering reports a wrong one
    // by name, instead of as a gap in some list further down.
    for (const TCatalogueTranslatorRow &row : ElementTranslatorRows()) {
        EXPECT_TRUE(bindings.Translators.contains(row.ClassName)) << row.ClassName;
    }
    RegisterObjectCatalogue(bindings);
    const TElementTranslatorClasses &registry = ElementTranslatorClasses();

    const TGUID numeric = TElementTranslatorNumeric::ClassGUID();
    // One numeric class serves these nine types and is the sole entry under each of them.
    for (const TJXVarType type :
         {vtFloat32, vtFloat64, vtUInt8, vtUInt16, vtUInt32, vtInt8, vtInt16, vtInt32, vtInt64}) {
        EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(type)), std::vector<TGUID>{numeric}) << type;
    }
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(vtBool16)),
              std::vector<TGUID>{TElementTranslatorBool16::ClassGUID()});
    // A type without a translator gives an empty list, not an error. The 64-bit unsigned type is
    // among them although the signed one is numeric, and the 8-bit boolean although the 16-bit one
    // has its own class.
    for (const TJXVarType type : {vtBool8, vtUInt64, vtIndex64, vtSection64, vtIJXData}) {
        EXPECT_TRUE(registry.GetTranslatorClasses(type).empty()) << type;
    }

    // The array serves just to carry its type. vtRecord alone says only that the elements are
    // records; the record information passed with it tells which record, and thus which
    // translators apply.
    const TComPtr<IArrayNew> can =
        TJXArray::CreateEx(vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), 1, 0);
    // Eleven columns for the CAN frame come first, then seven that read the identifier by J1939
    // rules.
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(can.Get())),
              (std::vector<TGUID>{TElementTranslatorCANID::ClassGUID(),
                                  TElementTranslatorCANRTR::ClassGUID(),
                                  TElementTranslatorCANIDE::ClassGUID(),
                                  TElementTranslatorCANR1::ClassGUID(),
                                  TElementTranslatorCANR0::ClassGUID(),
                                  TElementTranslatorCANDLC::ClassGUID(),
                                  TElementTranslatorCANData::ClassGUID(),
                                  TElementTranslatorCANCRC::ClassGUID(),
                                  TElementTranslatorCANCRCDelimiter::ClassGUID(),
                                  TElementTranslatorCANAck::ClassGUID(),
                                  TElementTranslatorCANFlags::ClassGUID(),
                                  TElementTranslatorJ1939Priority::ClassGUID(),
                                  TElementTranslatorJ1939PGN::ClassGUID(),
                                  TElementTranslatorJ1939SourceAddress::ClassGUID(),
                                  TElementTranslatorJ1939Reserved::ClassGUID(),
                                  TElementTranslatorJ1939DataPage::ClassGUID(),
                                  TElementTranslatorJ1939PDUFormat::ClassGUID(),
                                  TElementTranslatorJ1939PDUSpecific::ClassGUID()}));
    // Here the record's identifier is the key, so no array is needed. All four classes show the
    // same value in different notations.
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(GUID_TSPIMessage)),
              (std::vector<TGUID>{TElementTranslatorSPIValueHex::ClassGUID(),
                                  TElementTranslatorSPIValueDec::ClassGUID(),
                                  TElementTranslatorSPIValueBin::ClassGUID(),
                                  TElementTranslatorSPIValueAscii::ClassGUID()}));
    for (const TGUID &record : {GUID_TI2CMessage, GUID_TSerialMessage, GUID_TProfibusMessage}) {
        EXPECT_TRUE(registry.GetTranslatorClasses(record).empty());
    }
    // The I2C record is tried through an array as well, since that lookup starts from the element
    // type information and must also end in an empty list.
    const TComPtr<IArrayNew> i2c =
        TJXArray::CreateEx(vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TI2CMessage>), 1, 0);
    EXPECT_TRUE(registry.GetTranslatorClasses(i2c.Get()).empty());

    // The numeric class is found at its first key; the record-field class is never registered.
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(numeric),
              &registry.GetTranslatorClasses(vtFloat32)[0]);
    // An unknown identifier gives a null pointer, which callers have to test for.
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(TElementTranslatorRecord::ClassGUID()),
              nullptr);
    // Every registered class makes a translator of its own GUID.
    for (const TCatalogueTranslatorRow &row : ElementTranslatorRows()) {
        const TGUID id = bindings.Translators.find(row.ClassName)->second.ClassGUID;
        const auto made = registry.CreateTranslatorFromClassGUID(id);
        ASSERT_TRUE(made) << row.ClassName;
        // Registration pairs an identifier with a way to create the object. Asking the created
        // object for its identifier shows that the two belong to the same class.
        EXPECT_EQ(made->GetClassGUID(), id);
    }
}

} // namespace
} // namespace kelvara
