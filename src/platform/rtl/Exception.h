#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kelvara {

// Base of every failure the program raises. The message is kept as WideString, as users
// see it; what() gives it in UTF-8.
class Exception : public std::exception
{
public:
    explicit Exception(WideString message);
    // For messages written in the code: UTF-8 text.
    explicit Exception(std::string_view message);

    const WideString &Message() const noexcept { return FMessage; }
    void SetMessage(WideString message);
    const char *what() const noexcept override { return FWhat.c_str(); }
    // The class name as the system writes it in messages, e.g. "EConvertError".
    virtual const char *ClassName() const noexcept { return "Exception"; }

private:
    WideString FMessage;
    std::string FWhat;
};

// Declares an exception class that takes its base's constructors and names itself.
#define KELVARA_DECLARE_EXCEPTION(Name, Base)                                                   \
    class Name : public Base                                                                    \
    {                                                                                           \
    public:                                                                                     \
        using Base::Base;                                                                       \
        const char *ClassName() const noexcept override { return #Name; }                       \
    }

// Declares an exception class whose default constructor uses a fixed message.
#define KELVARA_DECLARE_EXCEPTION_MSG(Name, Base, DefaultMessage)                               \
    class Name : public Base                                                                    \
    {                                                                                           \
    public:                                                                                     \
        using Base::Base;                                                                       \
        Name()                                                                                  \
            : Base(std::string_view(DefaultMessage))                                            \
        {}                                                                                      \
        const char *ClassName() const noexcept override { return #Name; }                       \
    }

KELVARA_DECLARE_EXCEPTION_MSG(EAbort, Exception, "Operation aborted");
KELVARA_DECLARE_EXCEPTION(EConvertError, Exception);
KELVARA_DECLARE_EXCEPTION_MSG(EInvalidCast, Exception, "Invalid class typecast");
// An interface reference converted to an interface its object does not implement.
KELVARA_DECLARE_EXCEPTION_MSG(EIntfCastError, Exception, "Interface not supported");
KELVARA_DECLARE_EXCEPTION_MSG(EListError, Exception, "List index out of bounds");
KELVARA_DECLARE_EXCEPTION(EArgumentException, Exception);
// An operation the object's state does not allow, e.g. showing a visible window modally.
KELVARA_DECLARE_EXCEPTION(EInvalidOperation, Exception);
KELVARA_DECLARE_EXCEPTION_MSG(ENotSupportedException, Exception, "Operation not supported");
KELVARA_DECLARE_EXCEPTION_MSG(EOutOfMemory, Exception, "Out of memory");
// A method that a class declares without a body was called.
KELVARA_DECLARE_EXCEPTION_MSG(EAbstractError, Exception, "Abstract Error");

// Integer arithmetic faults.
KELVARA_DECLARE_EXCEPTION(EIntError, Exception);
KELVARA_DECLARE_EXCEPTION_MSG(EDivByZero, EIntError, "Division by zero");
KELVARA_DECLARE_EXCEPTION_MSG(ERangeError, EIntError, "Range check error");
KELVARA_DECLARE_EXCEPTION_MSG(EIntOverflow, EIntError, "Integer overflow");

// Floating-point faults, raised by explicit checks (hardware traps stay off).
KELVARA_DECLARE_EXCEPTION(EMathError, Exception);
KELVARA_DECLARE_EXCEPTION_MSG(EInvalidOp, EMathError, "Invalid floating point operation");
KELVARA_DECLARE_EXCEPTION_MSG(EZeroDivide, EMathError, "Floating point division by zero");
KELVARA_DECLARE_EXCEPTION_MSG(EOverflow, EMathError, "Floating point overflow");
KELVARA_DECLARE_EXCEPTION_MSG(EUnderflow, EMathError, "Floating point underflow");

// Streams and files.
KELVARA_DECLARE_EXCEPTION(EStreamError, Exception);
// A file that could not be created. ErrorCode is the system's reason (errno) when the
// system refused the file, 0 when something else did (a stream that is no chunk file).
class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
    EFCreateError(WideString message, int errorCode);
    int ErrorCode() const noexcept { return FErrorCode; }
    const char *ClassName() const noexcept override { return "EFCreateError"; }

private:
    int FErrorCode = 0;
};
KELVARA_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KELVARA_DECLARE_EXCEPTION_MSG(EReadError, EStreamError, "Stream read error");
KELVARA_DECLARE_EXCEPTION_MSG(EWriteError, EStreamError, "Stream write error");

// A failed operating-system call; ErrorCode is the system's error number.
class EOSError : public Exception
{
public:
    EOSError(WideString message, std::int32_t errorCode);
    std::int32_t ErrorCode() const noexcept { return FErrorCode; }
    const char *ClassName() const noexcept override { return "EOSError"; }

private:
    std::int32_t FErrorCode;
};

// An EOSError for errno value `errorCode`, with the system's text for it and, when given,
// the object the call was about.
EOSError MakeOSError(int errorCode, std::u16string_view about = {});

// The one form of every message about a file the system refused: `text` with `fileName`
// for its "%s" (the text puts the name in quotes), then, after a blank, the system's text
// for errno value `errorCode`; with 0 (no reason of the system's) the text alone.
WideString FileErrorText(std::u16string_view text, std::u16string_view fileName, int errorCode);
// The run time's messages in that form: `action` ("Cannot write") + ` file "<name>".` and
// the reason, as in
// Cannot write file "/data/desk.jxs". No space left on device
WideString FileErrorMessage(std::u16string_view action, std::u16string_view fileName, int errorCode);
// The EWriteError of the file `fileName` that the system refused with `errorCode`.
EWriteError MakeWriteError(std::u16string_view fileName, int errorCode);
// The EFCreateError of the file `fileName` that the system would not create, keeping
// `errorCode`: Cannot create file "/data/desk.jxs". No such file or directory
EFCreateError MakeCreateError(std::u16string_view fileName, int errorCode);

// Variant faults.
KELVARA_DECLARE_EXCEPTION(EVariantError, Exception);
KELVARA_DECLARE_EXCEPTION_MSG(EVariantInvalidOpError, EVariantError, "Invalid variant operation");
KELVARA_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
KELVARA_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
KELVARA_DECLARE_EXCEPTION_MSG(EVariantInvalidArgError, EVariantError, "Invalid argument");
KELVARA_DECLARE_EXCEPTION_MSG(EVariantBadVarTypeError, EVariantError, "Invalid variant type");
KELVARA_DECLARE_EXCEPTION_MSG(EVariantBadIndexError,
                              EVariantError,
                              "Variant or safe array index out of bounds");
KELVARA_DECLARE_EXCEPTION_MSG(EVariantNotAnArrayError, EVariantError, "Variant is not an array");
KELVARA_DECLARE_EXCEPTION_MSG(EVariantArrayCreateError,
                              EVariantError,
                              "Error creating variant or safe array");

// Published-member access: a missing, read-only or write-only member, and a value or kind
// that does not convert.
KELVARA_DECLARE_EXCEPTION(EPropertyError, Exception);
KELVARA_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

} // namespace kelvara
