/*
 * Builds the messages and type details of the exceptions thrown for bad indexes and refused
 * element types. The constructors for a refused type turn it into text, put that into a format and
 * hand the finished message down a delegation chain. Only then do the constructor bodies fill the
 * public fields, so a handler can read the type without parsing the message. Input and output
 * variants differ just in the format they pass.
 */
#include "data/arrays/JXDataExceptions.h"

#include "data/arrays/JXVarTypeTranslate.h"
#include "platform/rtl/TextFormat.h"

#include <string>

namespace kelvara {
namespace {

// A null description gives an empty name, so the message is still built, with nothing where the
// type would stand.
std::u16string_view TypeInfoName(const TJXTypeInfo *typeInfo)
{
    return typeInfo ? std::u16string_view(typeInfo->Name) : std::u16string_view();
}

constexpr std::u16string_view kDataTypeFormat = u"Unsupported data type: %s";
constexpr std::u16string_view kInputFormat = u"Unsupported input data type: %s.";
constexpr std::u16string_view kOutputFormat = u"Unsupported output data type: %s.";
constexpr std::u16string_view kCombinationFormat =
    u"Unsupported combination of input and output data types: %s -> %s.";

} // namespace

// vtRecord without a description falls through to the table and reads "Record"; a value of 25 or
// more lies past the table and gives empty text.
WideString JXVarTypeText(TJXVarType dataType, const IRecordInfo *recordInfo)
{
    if (dataType == vtRecord && recordInfo) {
        return RecordInfoName(*recordInfo);
    }
    return dataType < JXVarTypeCount ? JXVarTypeNames[dataType] : u"";
}

// The bounds are printed as passed, both included: index 5 with bounds 0 and 4 reads "Index (5)
// out of bounds ([0..4])."
EJXDIndexOutOfBounds::EJXDIndexOutOfBounds(std::int64_t nIndex,
                                           std::int64_t nLow,
                                           std::int64_t nHigh)
    : EJXData("Index (" + std::to_string(nIndex) + ") out of bounds ([" + std::to_string(nLow)
              + ".." + std::to_string(nHigh) + "]).")
{}

// End of the delegation chain: it leaves the type fields at their defaults, and the delegating
// constructor sets them in its body.
EJXDUnsupportedDataType::EJXDUnsupportedDataType(WideString message)
    : EJXDUnsupportedData(std::move(message))
{}

EJXDUnsupportedDataType::EJXDUnsupportedDataType(std::u16string_view format,
                                                 TJXVarType dataType,
                                                 IRecordInfo *recordInfo)
    : EJXDUnsupportedDataType(WideFormat(format, {Variant(JXVarTypeText(dataType, recordInfo))}))
{
    FDataType = dataType;
    FRecordInfo = recordInfo;
}

EJXDUnsupportedDataType::EJXDUnsupportedDataType(std::u16string_view format,
                                                 const TJXTypeInfo *typeInfo)
    : EJXDUnsupportedDataType(WideFormat(format, {Variant(TypeInfoName(typeInfo))}))
{
    FTypeInfo = typeInfo;
    FDataType = TypeInfoToJXVarType(typeInfo);
    // Only a record has a record description to look up; for other types FRecordInfo stays null.
    if (FDataType == vtRecord) {
        FRecordInfo = TypeInfoToRecordInfo(typeInfo);
    }
}

EJXDUnsupportedDataType::EJXDUnsupportedDataType(TJXVarType dataType, IRecordInfo *recordInfo)
    : EJXDUnsupportedDataType(kDataTypeFormat, dataType, recordInfo)
{}

EJXDUnsupportedDataType::EJXDUnsupportedDataType(const TJXTypeInfo *typeInfo)
    : EJXDUnsupportedDataType(kDataTypeFormat, typeInfo)
{}

EJXDUnsupportedInputDataType::EJXDUnsupportedInputDataType(TJXVarType dataType,
                                                           IRecordInfo *recordInfo)
    : EJXDUnsupportedDataType(kInputFormat, dataType, recordInfo)
{}

EJXDUnsupportedInputDataType::EJXDUnsupportedInputDataType(const TJXTypeInfo *typeInfo)
    : EJXDUnsupportedDataType(kInputFormat, typeInfo)
{}

EJXDUnsupportedOutputDataType::EJXDUnsupportedOutputDataType(TJXVarType dataType,
                                                             IRecordInfo *recordInfo)
    : EJXDUnsupportedDataType(kOutputFormat, dataType, recordInfo)
{}

EJXDUnsupportedOutputDataType::EJXDUnsupportedOutputDataType(const TJXTypeInfo *typeInfo)
    : EJXDUnsupportedDataType(kOutputFormat, typeInfo)
{}

// Two names go into one message, so this delegates to the message constructor and must set the
// inherited input fields itself. vtInt32 and vtRecord without descriptions end in "Int32 ->
// Record."
EJXDUnsupportedInputOutputDataTypeCombination::EJXDUnsupportedInputOutputDataTypeCombination(
    TJXVarType inputDataType,
    TJXVarType outputDataType,
    IRecordInfo *inputRecordInfo,
    IRecordInfo *outputRecordInfo)
    : EJXDUnsupportedDataType(
        WideFormat(kCombinationFormat,
                   {Variant(JXVarTypeText(inputDataType, inputRecordInfo)),
                    Variant(JXVarTypeText(outputDataType, outputRecordInfo))}))
{
    FDataType = inputDataType;
    FRecordInfo = inputRecordInfo;
    FOutputDataType = outputDataType;
    FOutputRecordInfo = outputRecordInfo;
}

EJXDUnsupportedInputOutputDataTypeCombination::EJXDUnsupportedInputOutputDataTypeCombination(
    const TJXTypeInfo *inputTypeInfo, const TJXTypeInfo *outputTypeInfo)
    : EJXDUnsupportedDataType(
        WideFormat(kCombinationFormat,
                   {Variant(TypeInfoName(inputTypeInfo)), Variant(TypeInfoName(outputTypeInfo))}))
{
    FTypeInfo = inputTypeInfo;
    FDataType = TypeInfoToJXVarType(inputTypeInfo);
    // Each side is resolved separately, so a record on one side leaves the other side's record
    // description null.
    if (FDataType == vtRecord) {
        FRecordInfo = TypeInfoToRecordInfo(inputTypeInfo);
    }
    FOutputTypeInfo = outputTypeInfo;
    FOutputDataType = TypeInfoToJXVarType(outputTypeInfo);
    if (FOutputDataType == vtRecord) {
        FOutputRecordInfo = TypeInfoToRecordInfo(outputTypeInfo);
    }
}

} // namespace kelvara
