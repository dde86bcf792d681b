#pragma once

#include "foundation/IJXObject.h"
#include "foundation/TInterfacedHideObject.h"

#include <cstdint>

namespace kelvara {

// Named, numbered object: the base of signals, processing blocks, instruments, channels,
// generators, graphs and settings objects. Its number is unique among the living objects
// of its class identifier (GetClassGUID; classes without their own share their ancestor's
// numbers) and is returned when the object ends; a number set with SetNumber is not
// recorded, so another object may be handed the same number.
//
// Set-up runs once after construction, while the construction reference is held:
// CreateSubObjects (own sub-objects, interface items), InitSubObjects (descriptions,
// initial values), AfterInitialize. Owners may override Initialize to run the last two
// later themselves. Main thread.
class TJXObject : public TInterfaced<TInterfacedHideObject, IJXObject>
{
public:
    explicit TJXObject(IInterface *controller = nullptr);

    bool GetAutoCreated() const override { return FAutoCreated; }
    void SetAutoCreated(bool value) override { FAutoCreated = value; }
    std::uint32_t GetNumber() const override;
    virtual void SetNumber(std::uint32_t value);
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    WideString GetName() const override { return GetPlainName(); }
    virtual WideString GetPlainName() const;
    virtual void SetName(const WideString &value);
    WideString GetNameShort() const override;
    virtual void SetNameShort(const WideString &value);
    WideString GetAlias() const override { return FAlias; }
    void SetAlias(const WideString &value) override;
    WideString GetDescription() const override;
    void SetDescription(const WideString &value) { FDescription = value; }
    std::int32_t GetImageIndex() const override;
    std::int32_t GetHelpContext() const override { return FHelpContext; }
    virtual void SetHelpContext(std::int32_t value);

    // Name, short name or description from the user-interface text table (an empty text
    // when the table lacks the identifier).
    void SetNameID(std::uint32_t textID);
    void SetNameShortID(std::uint32_t textID);
    void SetDescriptionID(std::uint32_t textID);

protected:
    void AfterConstruction() override;
    void BeforeDestruction() noexcept override;

    virtual void Initialize();
    virtual void CreateSubObjects() {}
    virtual void InitSubObjects() {}
    virtual void AfterInitialize() {}

    std::int32_t FImageIndex = -1;

private:
    bool FAutoCreated = false;
    std::uint32_t FNumber = 0;
    bool FNumberMustBeReturned = false;
    // SetNumber ran before set-up: no number is taken from the registry.
    bool FNumberSet = false;
    WideString FName;
    WideString FNameShort;
    WideString FAlias;
    WideString FDescription;
    std::int32_t FHelpContext = 0;
};

} // namespace kelvara
