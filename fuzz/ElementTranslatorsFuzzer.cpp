// libFuzzer target: arbitrary element bytes through GetString, GetValue and Compare of every
// translator class: each numeric and Boolean element type through the numeric and 16-bit
// Boolean translators, 32-byte CAN records through the CAN and J1939 columns, 5-byte SPI
// records through the SPI columns, and the five message records (interface fields set to
// nil) through one record-field translator per field. Each element lies in a heap block of
// exactly its size, so a read past it is a finding. Any sanitizer report, an exception, or a
// broken invariant (an element unequal to itself, an order that is not antisymmetric, text
// for a NaN value) is a finding.
// Built and run by KELVARA_FUZZER=ElementTranslatorsFuzzer scripts/fuzz-chunks; not part of
// the tests.
#include "FuzzInput.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "platform/com/IRecordInfo.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsRecord.h"
#include "protocols/elements/ElementTranslatorsSPI.h"
#include "protocols/elements/ElementTranslatorsStd.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Fail;

int Sign(std::int32_t value)
{
    return (value > 0) - (value < 0);
}

// An element of exactly `size` bytes taken from the input (zeros once it runs out).
std::unique_ptr<std::uint8_t[]>
Element(const std::uint8_t *&data, std::size_t &left, std::size_t size)
{
    auto bytes = std::make_unique<std::uint8_t[]>(size);
    const std::size_t n = std::min(size, left);
    std::memcpy(bytes.get(), data, n);
    data += n;
    left -= n;
    return bytes;
}

void Exercise(TCustomElementTranslator &translator, PElementInfo a, PElementInfo b)
{
    (void)translator.GetString(a);
    (void)translator.GetString(b);
    const double value = translator.GetValue(a);
    if (std::isnan(value) && dynamic_cast<TElementTranslatorNumeric *>(&translator)
        && !translator.GetString(a).empty()) {
        Fail("text for a NaN number");
    }
    if (translator.Compare(a, a) != 0) {
        Fail("an element unequal to itself");
    }
    if (Sign(translator.Compare(a, b)) != -Sign(translator.Compare(b, a))) {
        Fail("an order that is not antisymmetric");
    }
}

// Pairs of records of recordSize bytes until the input ends, through every column.
void ExerciseAll(const std::vector<std::unique_ptr<TCustomElementTranslator>> &columns,
                 std::size_t recordSize,
                 const std::uint8_t *&data,
                 std::size_t &left)
{
    while (left > 0) {
        const auto a = Element(data, left, recordSize);
        const auto b = Element(data, left, recordSize);
        const TElementInfo infoA{a.get(), vtRecord}, infoB{b.get(), vtRecord};
        for (const auto &column : columns) {
            Exercise(*column, &infoA, &infoB);
        }
    }
}

std::vector<std::unique_ptr<TCustomElementTranslator>> RecordColumns()
{
    std::vector<std::unique_ptr<TCustomElementTranslator>> all;
    all.push_back(std::make_unique<TElementTranslatorCANID>());
    all.push_back(std::make_unique<TElementTranslatorCANRTR>());
    all.push_back(std::make_unique<TElementTranslatorCANIDE>());
    all.push_back(std::make_unique<TElementTranslatorCANR1>());
    all.push_back(std::make_unique<TElementTranslatorCANR0>());
    all.push_back(std::make_unique<TElementTranslatorCANDLC>());
    all.push_back(std::make_unique<TElementTranslatorCANData>());
    all.push_back(std::make_unique<TElementTranslatorCANCRC>());
    all.push_back(std::make_unique<TElementTranslatorCANCRCDelimiter>());
    all.push_back(std::make_unique<TElementTranslatorCANAck>());
    all.push_back(std::make_unique<TElementTranslatorCANFlags>());
    all.push_back(std::make_unique<TElementTranslatorJ1939Priority>());
    all.push_back(std::make_unique<TElementTranslatorJ1939PGN>());
    all.push_back(std::make_unique<TElementTranslatorJ1939SourceAddress>());
    all.push_back(std::make_unique<TElementTranslatorJ1939Reserved>());
    all.push_back(std::make_unique<TElementTranslatorJ1939DataPage>());
    all.push_back(std::make_unique<TElementTranslatorJ1939PDUFormat>());
    all.push_back(std::make_unique<TElementTranslatorJ1939PDUSpecific>());
    return all;
}

std::vector<std::unique_ptr<TCustomElementTranslator>> SPIColumns()
{
    std::vector<std::unique_ptr<TCustomElementTranslator>> all;
    all.push_back(std::make_unique<TElementTranslatorSPIValueHex>());
    all.push_back(std::make_unique<TElementTranslatorSPIValueDec>());
    all.push_back(std::make_unique<TElementTranslatorSPIValueBin>());
    all.push_back(std::make_unique<TElementTranslatorSPIValueAscii>());
    return all;
}

constexpr TJXVarType NumericTypes[] = {vtBool8,
                                       vtBool16,
                                       vtInt8,
                                       vtInt16,
                                       vtInt32,
                                       vtInt64,
                                       vtUInt8,
                                       vtUInt16,
                                       vtUInt32,
                                       vtUInt64,
                                       vtFloat32,
                                       vtFloat64,
                                       vtIndex32,
                                       vtSection64};

const TJXTypeInfo *const Records[] = {
    ElementTypeInfoOf<TCANMessage>,
    ElementTypeInfoOf<TI2CMessage>,
    ElementTypeInfoOf<TSerialMessage>,
    ElementTypeInfoOf<TProfibusMessage>,
    ElementTypeInfoOf<TSPIMessage>,
};

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t selector = *data++;
    std::size_t left = size - 1;
    switch (selector % 4) {
    case 0: {
        TElementTranslatorNumeric numeric;
        TElementTranslatorBool16 bool16;
        for (const TJXVarType type : NumericTypes) {
            const std::size_t elementSize = static_cast<std::size_t>(JXVarTypeSize(type));
            const auto a = Element(data, left, elementSize);
            const auto b = Element(data, left, elementSize);
            const TElementInfo infoA{a.get(), type}, infoB{b.get(), type};
            Exercise(numeric, &infoA, &infoB);
            if (type == vtBool16) {
                Exercise(bool16, &infoA, &infoB);
            }
        }
        break;
    }
    case 1: {
        static const auto columns = RecordColumns();
        ExerciseAll(columns, sizeof(TCANMessage), data, left);
        break;
    }
    case 2: {
        static const auto columns = SPIColumns();
        ExerciseAll(columns, sizeof(TSPIMessage), data, left);
        break;
    }
    default: {
        IRecordInfo *info = TypeInfoToRecordInfo(Records[(selector / 4) % std::size(Records)]);
        const auto recordSize = static_cast<std::size_t>(info->GetSize());
        const auto a = Element(data, left, recordSize);
        const auto b = Element(data, left, recordSize);
        for (const TRecordField &field : info->GetFields()) {
            if (field.Kind == TRecordFieldKind::rfkInterface) {
                std::memset(a.get() + field.Offset, 0, static_cast<std::size_t>(field.Size));
                std::memset(b.get() + field.Offset, 0, static_cast<std::size_t>(field.Size));
            }
        }
        const TElementInfo infoA{a.get(), vtRecord}, infoB{b.get(), vtRecord};
        TElementTranslatorRecord translator;
        translator.SetRecordInfo(info);
        for (const TRecordField &field : info->GetFields()) {
            translator.SetFieldName(field.Name);
            Exercise(translator, &infoA, &infoB);
        }
        break;
    }
    }
    return 0;
}
