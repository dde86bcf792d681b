/*
 * Covers the element type enumeration, the compile-time descriptions behind it, the translation
 * between C++ types, type descriptions and record descriptions, and the exceptions that report
 * types. The visitor test runs through all byte values, so a new type has to bring a matching
 * description and size. The translation tests compare pointers, because a known type has one
 * shared description. TCounted makes the reference counts visible when message records are copied
 * and released. The exception tests check the texts first, then the stored type fields and the
 * base classes that catch them.
 */
#include "data/arrays/JXVarType.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"

#include <atomic>
#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

namespace kelvara {
namespace {

TEST(JXVarTypeTest, SizesAndNamesFollowTheEnumeration)
{
    EXPECT_EQ(vtRecord, 24);
    EXPECT_EQ(JXVarTypeSize(vtUndefined), 0);
    EXPECT_EQ(JXVarTypeSize(vtBool16), 2);
    EXPECT_EQ(JXVarTypeSize(vtIndexFloat64), 8);
    EXPECT_EQ(JXVarTypeSize(vtSection64), 16);
    EXPECT_EQ(JXVarTypeSize(vtSectionFloat32), 8);
    EXPECT_EQ(JXVarTypeSize(vtIUnknown), 8);
    // A record has no fixed element size, so the table holds 0 and the real size comes from the
    // record description, such as 5 for TSPIMessage.
    EXPECT_EQ(JXVarTypeSize(vtRecord), 0);
    // The names are indexed by the enumeration value, so a type inserted without its name would
    // shift the later entries. Samples from the middle and the end catch that.
    EXPECT_EQ(std::u16string(JXVarTypeNames[vtIJXArray]), u"IJXArray");
    EXPECT_EQ(std::u16string(JXVarTypeNames[vtIUnknown]), u"IUnknown");
    EXPECT_EQ(std::u16string(JXVarTypeNames[vtSectionFloat64]), u"SectionFloat64");
    EXPECT_EQ(std::u16string(JXVarTypeNames[vtRecord]), u"Record");

    TJXVarTypes set{vtInt8, vtRecord};
    EXPECT_TRUE(set.Contains(vtRecord));
    EXPECT_FALSE(set.Contains(vtInt16));
}

// Each description's layout matches the element size; values outside the enumeration visit
// vtUndefined.
TEST(JXElementKindTest, VisitsTheDescriptionOfEveryType)
{
    // All 256 byte values are tried, so 200, for example, must land on vtUndefined and not run
    // past the end of a table.
    for (int value = 0; value < 256; ++value) {
        const auto type = static_cast<TJXVarType>(value);
        SCOPED_TRACE(value);
        VisitElementKind(type, [&](auto kind) {
            using K = decltype(kind);
            EXPECT_EQ(K::Type, value < JXVarTypeCount ? type : vtUndefined);
            // Kinds whose element is void have no size to take. The constexpr test drops the body
            // for them, as sizeof would not compile there.
            if constexpr (!std::is_void_v<typename K::Element>) {
                EXPECT_EQ(std::int32_t(sizeof(typename K::Element)), JXVarTypeSize(K::Type));
                // The fields must fill the element without gaps: a 16-byte element with two fields
                // needs fields of 8 bytes each.
                EXPECT_EQ(sizeof(typename K::Field) * K::Fields, sizeof(typename K::Element));
            }
        });
    }
    // The visitor's return value is passed back to the caller, and the kinds arrive in the order
    // of the arguments.
    const auto pair = VisitElementKinds(vtSection64, vtBool16, [](auto first, auto second) {
        return std::pair(first.Type, second.Type);
    });
    EXPECT_EQ(pair, std::pair(vtSection64, vtBool16));
}

TEST(JXVarTypeTest, TypeDescriptionsTranslate)
{
    static_assert(JXVarTypeOf<ByteBool> == vtBool8 && JXVarTypeOf<WordBool> == vtBool16);
    static_assert(JXVarTypeOf<TSection32> == vtSection32 && JXVarTypeOf<TSPIMessage> == vtRecord);
    // A type outside the mapping gives vtUndefined at compile time. char is not taken for vtInt8,
    // although it has the same size.
    static_assert(JXVarTypeOf<char> == vtUndefined);

    EXPECT_EQ(TypeInfoToJXVarType(ElementTypeInfoOf<TIndex64>), vtIndex64);
    EXPECT_EQ(TypeInfoToJXVarType(ElementTypeInfoOf<TCANMessage>), vtRecord);
    EXPECT_EQ(TypeInfoToJXVarType(nullptr), vtUndefined);
    // Sections and indexes have type values of their own, so they are not treated as records and
    // give no record description.
    EXPECT_EQ(TypeInfoToRecordInfo(ElementTypeInfoOf<TSection32>), nullptr);
    EXPECT_EQ(TypeInfoToRecordInfo(ElementTypeInfoOf<TIndex32>), nullptr);

    IRecordInfo *spi = TypeInfoToRecordInfo(ElementTypeInfoOf<TSPIMessage>);
    ASSERT_NE(spi, nullptr);
    // Asking twice must give the same object, since descriptions are compared by address here and
    // in the exception tests.
    EXPECT_EQ(spi, TypeInfoToRecordInfo(ElementTypeInfoOf<TSPIMessage>));
    EXPECT_EQ(RecordInfoToTypeInfo(spi), ElementTypeInfoOf<TSPIMessage>);
    EXPECT_EQ(RecordInfoToTypeInfo(nullptr), nullptr);
    // Four bytes of dwValue and one of byValueSize: the record is packed, and alignment padding
    // would make it larger.
    EXPECT_EQ(spi->GetSize(), 5);
    EXPECT_EQ(spi->GetGuid(), GUID_TSPIMessage);

    // A description made outside the known set has no type description to go back to, even if it
    // carries the GUID of a known type.
    TStaticRecordInfo foreign(u"TOther", GUID_TIndex32, 4, {});
    EXPECT_EQ(RecordInfoToTypeInfo(&foreign), nullptr);

    IRecordInfo *i2c = TypeInfoToRecordInfo(ElementTypeInfoOf<TI2CMessage>);
    EXPECT_EQ(RecordInfoName(*i2c), u"TI2CMessage");
    // Packed as well: 2 bytes of address, 4 of flags, two 8-byte interface pointers and three
    // 4-byte floats make 34.
    EXPECT_EQ(i2c->GetSize(), 34);
    int interfaces = 0;
    for (const TRecordField &field : i2c->GetFields()) {
        // The comparison adds 1 for each interface field and 0 otherwise. The two found are Data
        // and Ack, the fields that need reference counting.
        interfaces += field.Kind == TRecordFieldKind::rfkInterface;
    }
    EXPECT_EQ(interfaces, 2);
    EXPECT_EQ(std::u16string(ElementTypeInfoOf<std::int16_t>->Name), u"SmallInt");
    EXPECT_EQ(std::u16string(ElementTypeInfoOf<WordBool>->QualifiedName), u"System.WordBool");
}

// Counts its references; lives on the stack of the test.
class TCounted final : public IInterface
{
public:
    HRESULT QueryInterface(const TGUID &, void **obj) noexcept override
    {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    std::int32_t _AddRef() noexcept override { return ++FCount; }
    // Returns the new count and never deletes, because the object is not on the heap.
    std::int32_t _Release() noexcept override { return --FCount; }
    // Starts at 1 for the test's own reference, so a balanced run ends at 1 again.
    std::atomic<std::int32_t> FCount = 1;
};

TEST(JXVarTypeTest, MessageInterfaceFieldsAreCounted)
{
    TCounted data, ack;
    TI2CMessage message{};
    message.Data = &data;
    message.Ack = &ack;
    // Plain assignment copies the pointers without counting them. AddRefInterfaces has to follow,
    // and the count of 2 afterwards shows that it adds exactly one reference per field.
    TI2CMessage copy = message;
    AddRefInterfaces(copy);
    EXPECT_EQ(data.FCount, 2);
    EXPECT_EQ(ack.FCount, 2);
    // Gives back the references of the copy and sets its fields to null. The original still points
    // to both objects.
    ReleaseInterfaces(copy);
    IInterface *cleared = copy.Data; // packed field: read by value
    EXPECT_EQ(cleared, nullptr);
    EXPECT_EQ(data.FCount, 1);

    TProfibusMessage profibus{};
    profibus.DU = &data;
    // The count goes from 1 to 2 and back to 1. The release also clears DU, which makes a repeated
    // release harmless.
    AddRefInterfaces(profibus);
    ReleaseInterfaces(profibus);
    EXPECT_EQ(data.FCount, 1);
    ReleaseInterfaces(profibus); // nil: nothing
}

template <class E>
WideString ExceptionMessage(const E &e)
{
    return e.Message();
}

TEST(JXDataExceptionsTest, Messages)
{
    IRecordInfo *can = TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>);
    // Actual is a string of its own, so the text outlives the temporary exception that produced
    // it. Default-constructed exceptions fall back to a general text, as EJXDIndexOutOfBounds does
    // without bounds. For vtRecord the name comes from the record description, giving TCANMessage,
    // and only without one does it read Record. A combination built from a single type uses the
    // wording of its base class.
    struct Case
    {
        WideString Actual;
        const char16_t *Expected;
    } cases[] = {
        {EJXData().Message(), u"JXData error."},
        {EJXDInvalidSettings().Message(), u"Invalid settings."},
        {EJXDNegativeLength().Message(), u"Negative length is not allowed."},
        {EJXDIndexOutOfBounds(-1, 0, 99).Message(), u"Index (-1) out of bounds ([0..99])."},
        {EJXDIndexOutOfBounds().Message(), u"JXData error."},
        {EJXDUnsupportedInputCount().Message(), u"Unsupported input count."},
        {EJXDMissingInputRangeSection().Message(), u"Missing input range section."},
        {EJXDUnsupportedInputBase().Message(), u"Unsupported input base."},
        {EJXDUnsupportedDataType().Message(), u"Unsupported data."},
        {EJXDUnsupportedDataType(vtInt8, nullptr).Message(), u"Unsupported data type: Int8"},
        {EJXDUnsupportedInputDataType(vtFloat32, nullptr).Message(),
         u"Unsupported input data type: Float32."},
        {EJXDUnsupportedInputDataType(vtRecord, can).Message(),
         u"Unsupported input data type: TCANMessage."},
        {EJXDUnsupportedInputDataType(vtRecord, nullptr).Message(),
         u"Unsupported input data type: Record."},
        {EJXDUnsupportedOutputDataType(ElementTypeInfoOf<std::int16_t>).Message(),
         u"Unsupported output data type: SmallInt."},
        {EJXDUnsupportedOutputDataType().Message(), u"Unsupported data."},
        {EJXDUnsupportedInputOutputDataTypeCombination(vtInt16, vtSection32, nullptr, nullptr)
             .Message(),
         u"Unsupported combination of input and output data types: Int16 -> Section32."},
        {EJXDUnsupportedInputOutputDataTypeCombination(vtUInt8, nullptr).Message(),
         u"Unsupported data type: UInt8"},
        {EJXDUnsupportedInputOutputDataTypeCombination(ElementTypeInfoOf<ByteBool>,
                                                       ElementTypeInfoOf<TCANMessage>)
             .Message(),
         u"Unsupported combination of input and output data types: ByteBool -> TCANMessage."},
        {EJXArray().Message(), u"JXArray error."},
        {EJXACannotAppend().Message(), u"Cannot append arrays."},
        {EJXACannotAppendDifferentRoots().Message(), u"Cannot append arrays with different roots."},
        {EJXACannotAppendNonTouching().Message(),
         u"Cannot append arrays that do not touch each other."},
        {EJXAUnsupportedData().Message(), u"Unsupported data."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.Actual, c.Expected);
    }
}

TEST(JXDataExceptionsTest, TypeFieldsAndCatching)
{
    // Without arguments the fields hold vtUndefined and null, so a handler can tell that no type
    // was given.
    EJXDUnsupportedDataType plain;
    EXPECT_EQ(plain.FDataType, vtUndefined);
    EXPECT_EQ(plain.FRecordInfo.Get(), nullptr);
    EXPECT_EQ(plain.FTypeInfo, nullptr);

    // One type description is enough to fill all three fields: the element type and the record
    // description are derived from it.
    EJXDUnsupportedInputDataType fromInfo(ElementTypeInfoOf<TSerialMessage>);
    EXPECT_EQ(fromInfo.FDataType, vtRecord);
    EXPECT_EQ(fromInfo.FRecordInfo.Get(), TypeInfoToRecordInfo(ElementTypeInfoOf<TSerialMessage>));
    EXPECT_EQ(fromInfo.FTypeInfo, ElementTypeInfoOf<TSerialMessage>);

    // The inherited fields describe the input type and the FOutput fields the output type. double
    // has no record description, so that field stays null on the input side only.
    EJXDUnsupportedInputOutputDataTypeCombination both(ElementTypeInfoOf<double>,
                                                       ElementTypeInfoOf<TSPIMessage>);
    EXPECT_EQ(both.FDataType, vtFloat64);
    EXPECT_EQ(both.FRecordInfo.Get(), nullptr);
    EXPECT_EQ(both.FOutputDataType, vtRecord);
    EXPECT_EQ(both.FOutputTypeInfo, ElementTypeInfoOf<TSPIMessage>);
    EXPECT_NE(both.FOutputRecordInfo.Get(), nullptr);

    // EXPECT_THROW accepts derived exceptions, so these lines check that a handler for the base
    // class catches the special ones. EJXAUnsupportedData, for one, must be caught as EJXData.
    EXPECT_THROW(throw EJXDMissingInputRangeSection(), EJXData);
    EXPECT_THROW(throw EJXDUnsupportedInputOutputDataTypeCombination(), EJXDUnsupportedDataType);
    EXPECT_THROW(throw EJXACannotAppendNonTouching(), EJXArray);
    EXPECT_THROW(throw EJXAUnsupportedData(), EJXData);
    EXPECT_STREQ(EJXDNegativeLength().ClassName(), "EJXDNegativeLength");
}

} // namespace
} // namespace kelvara
