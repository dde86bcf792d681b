#pragma once

#include "platform/rtl/Variant.h"

namespace kelvara {

// Operators that Variant operations hand to custom types.
enum class TVarOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntDivide,
    Modulus,
    ShiftLeft,
    ShiftRight,
    And,
    Or,
    Xor,
    Compare,
    Negate,
    Not,
    CmpEQ,
    CmpNE,
    CmpLT,
    CmpLE,
    CmpGT,
    CmpGE,
};

// Handler of a Variant type of the program's own. A Variant of a custom type carries one
// payload pointer that the handler creates, copies and frees; the handler also decides
// how the type converts from and to other kinds and how it compares and computes.
// One instance per type lives from registration (RegisterCustomVariantType, at start-up)
// until it is unregistered at shutdown, after the last Variant of its type has gone.
// The defaults below refuse: casts raise EVariantTypeCastError, operators
// EVariantInvalidOpError.
class TCustomVariantType
{
public:
    // Unregisters the type when it still is.
    virtual ~TCustomVariantType();
    TCustomVariantType(const TCustomVariantType &) = delete;
    TCustomVariantType &operator=(const TCustomVariantType &) = delete;

    // The type code given at registration; VT_EMPTY before.
    TVarType VarType() const noexcept { return FVarType; }
    // The type's name in messages.
    virtual WideString TypeName() const = 0;

    // Frees a payload. Never called with nullptr.
    virtual void Clear(void *data) const noexcept = 0;
    // A deep copy of a payload. Never called with nullptr.
    virtual void *Copy(const void *data) const = 0;
    // Whether the Variant counts as empty (VarIsEmpty); by default when it has no payload.
    virtual bool IsClear(const Variant &value) const;

    // Converts `source`, of another type, to this type.
    virtual Variant Cast(const Variant &source) const;
    // Converts `source`, of this type, to `varType`.
    virtual Variant CastTo(const Variant &source, TVarType varType) const;

    // When this type is the right (left) operand of `op` and `value` the other one:
    // answers whether the operation is possible and, when it is, the type `value` is to
    // be converted to first (by default this type, so that both operands are of it).
    virtual bool LeftPromotion(const Variant &value, TVarOp op, TVarType &requiredVarType) const;
    virtual bool RightPromotion(const Variant &value, TVarOp op, TVarType &requiredVarType) const;
    // `left` := `left` op `right`, after promotion; one of the operands is of this type.
    virtual void BinaryOp(Variant &left, const Variant &right, TVarOp op) const;
    // `value` := op `value` (Negate, Not).
    virtual void UnaryOp(Variant &value, TVarOp op) const;
    // One of the CmpXX operators, after promotion; one of the operands is of this type.
    virtual bool CompareOp(const Variant &left, const Variant &right, TVarOp op) const;

protected:
    TCustomVariantType() = default;

    // A Variant of this type that owns `data` (nullptr for an empty one).
    // Frees `data` and raises EVariantBadVarTypeError when the type is not registered.
    Variant MakeVariant(void *data) const;
    // The payload of a Variant of this type; nullptr for other Variants.
    const void *Data(const Variant &value) const noexcept;
    void *Data(Variant &value) const noexcept;

private:
    friend TVarType RegisterCustomVariantType(TCustomVariantType &type);
    friend void UnregisterCustomVariantType(TCustomVariantType &type) noexcept;

    TVarType FVarType = VT_EMPTY;
};

// Registers `type` (not owned) and answers its new code, from VT_FIRST_CUSTOM upwards;
// codes are not reused within a process. EVariantError when `type` is already registered
// or the codes are used up.
TVarType RegisterCustomVariantType(TCustomVariantType &type);
// Removes the registration; Variants of the type must be gone by then.
void UnregisterCustomVariantType(TCustomVariantType &type) noexcept;
// The handler of a custom type code; nullptr for other codes.
TCustomVariantType *FindCustomVariantType(TVarType varType) noexcept;

} // namespace kelvara
