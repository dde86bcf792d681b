#pragma once

#include "data/arrays/JXVarType.h"
#include "platform/com/IRecordInfo.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Exception.h"

#include <cstdint>

namespace kelvara {

struct TJXTypeInfo;

// Failures of the data model: data and its subclasses. Every class's parameterless
// constructor gives its fixed message.
class EJXData : public Exception
{
public:
    EJXData()
        : Exception(std::string_view("JXData error."))
    {}
    const char *ClassName() const noexcept override { return "EJXData"; }

protected:
    explicit EJXData(std::string_view message)
        : Exception(message)
    {}
    explicit EJXData(WideString message)
        : Exception(std::move(message))
    {}
};

KELVARA_DECLARE_EXCEPTION_MSG(EJXDInvalidSettings, EJXData, "Invalid settings.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXDInvalidData, EJXData, "Invalid data.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXDNegativeLength,
                              EJXDInvalidData,
                              "Negative length is not allowed.");

class EJXDIndexOutOfBounds : public EJXData
{
public:
    EJXDIndexOutOfBounds() = default;
    // "Index (nIndex) out of bounds ([nLow..nHigh])."
    EJXDIndexOutOfBounds(std::int64_t nIndex, std::int64_t nLow, std::int64_t nHigh);
    const char *ClassName() const noexcept override { return "EJXDIndexOutOfBounds"; }
};

KELVARA_DECLARE_EXCEPTION_MSG(EJXDUnsupportedData, EJXData, "Unsupported data.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXDUnsupportedInputData,
                              EJXDUnsupportedData,
                              "Unsupported input data.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXDUnsupportedInputCount,
                              EJXDUnsupportedInputData,
                              "Unsupported input count.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXDMissingInputRangeSection,
                              EJXDUnsupportedInputData,
                              "Missing input range section.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXDUnsupportedInputBase,
                              EJXDUnsupportedInputData,
                              "Unsupported input base.");

// An element type that was refused, carried so that a handler can tell which one.
class EJXDUnsupportedDataType : public EJXDUnsupportedData
{
public:
    // "Unsupported data."; no type.
    EJXDUnsupportedDataType() = default;
    // "Unsupported data type: <type>" (no full stop); a record type is named by its
    // record description when one is given.
    EJXDUnsupportedDataType(TJXVarType dataType, IRecordInfo *recordInfo);
    // The same, naming the type as its description does.
    explicit EJXDUnsupportedDataType(const TJXTypeInfo *typeInfo);
    const char *ClassName() const noexcept override { return "EJXDUnsupportedDataType"; }

    TJXVarType FDataType = vtUndefined;
    TComPtr<IRecordInfo> FRecordInfo;
    const TJXTypeInfo *FTypeInfo = nullptr;

protected:
    // Shared construction: format holds one "%s" for the type's text.
    EJXDUnsupportedDataType(std::u16string_view format,
                            TJXVarType dataType,
                            IRecordInfo *recordInfo);
    EJXDUnsupportedDataType(std::u16string_view format, const TJXTypeInfo *typeInfo);
    explicit EJXDUnsupportedDataType(WideString message);
};

class EJXDUnsupportedInputDataType : public EJXDUnsupportedDataType
{
public:
    EJXDUnsupportedInputDataType() = default;
    // "Unsupported input data type: <type>."
    EJXDUnsupportedInputDataType(TJXVarType dataType, IRecordInfo *recordInfo);
    explicit EJXDUnsupportedInputDataType(const TJXTypeInfo *typeInfo);
    const char *ClassName() const noexcept override { return "EJXDUnsupportedInputDataType"; }
};

class EJXDUnsupportedOutputDataType : public EJXDUnsupportedDataType
{
public:
    EJXDUnsupportedOutputDataType() = default;
    // "Unsupported output data type: <type>."
    EJXDUnsupportedOutputDataType(TJXVarType dataType, IRecordInfo *recordInfo);
    explicit EJXDUnsupportedOutputDataType(const TJXTypeInfo *typeInfo);
    const char *ClassName() const noexcept override { return "EJXDUnsupportedOutputDataType"; }
};

// The inherited fields describe the input side, the F-Output fields the output side. Made
// through the inherited one-type constructors it reads "Unsupported data type: <type>".
class EJXDUnsupportedInputOutputDataTypeCombination : public EJXDUnsupportedDataType
{
public:
    using EJXDUnsupportedDataType::EJXDUnsupportedDataType;
    EJXDUnsupportedInputOutputDataTypeCombination() = default;
    // "Unsupported combination of input and output data types: <in> -> <out>."
    EJXDUnsupportedInputOutputDataTypeCombination(TJXVarType inputDataType,
                                                  TJXVarType outputDataType,
                                                  IRecordInfo *inputRecordInfo,
                                                  IRecordInfo *outputRecordInfo);
    EJXDUnsupportedInputOutputDataTypeCombination(const TJXTypeInfo *inputTypeInfo,
                                                  const TJXTypeInfo *outputTypeInfo);
    const char *ClassName() const noexcept override
    {
        return "EJXDUnsupportedInputOutputDataTypeCombination";
    }

    TJXVarType FOutputDataType = vtUndefined;
    TComPtr<IRecordInfo> FOutputRecordInfo;
    const TJXTypeInfo *FOutputTypeInfo = nullptr;
};

// Failures of arrays.
KELVARA_DECLARE_EXCEPTION_MSG(EJXArray, EJXData, "JXArray error.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXACannotAppend, EJXArray, "Cannot append arrays.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXACannotAppendDifferentRoots,
                              EJXACannotAppend,
                              "Cannot append arrays with different roots.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXACannotAppendNonTouching,
                              EJXACannotAppend,
                              "Cannot append arrays that do not touch each other.");
KELVARA_DECLARE_EXCEPTION_MSG(EJXAUnsupportedData, EJXArray, "Unsupported data.");

// The text of an element type in messages: the record's name for vtRecord with a record
// description, else the type's display text.
WideString JXVarTypeText(TJXVarType dataType, const IRecordInfo *recordInfo);

} // namespace kelvara
