#include "instruments/combined/TMultiSettingsCombiner.h"

#include "foundation/IControlledObject.h"
#include "foundation/TObjectReferences.h"

namespace kelvara {

namespace {

// Whether `object` is `identity` or aggregated, directly or through its controllers, by it.
bool BelongsTo(IInterface *object, IInterface *identity)
{
    TComPtr<IInterface> current = Identity(object);
    // Aggregation chains are short; the limit only guards against a cycle.
    for (int depth = 0; current && depth < 16; ++depth) {
        if (current.Get() == identity) {
            return true;
        }
        const TComPtr<IControlledObject> controlled = Query<IControlledObject>(current);
        if (!controlled) {
            return false;
        }
        const TComPtr<IInterface> controller = controlled->GetController();
        current = controller ? Identity(controller.Get()) : nullptr;
    }
    return false;
}

} // namespace

TMultiSettingsCombiner::TMultiSettingsCombiner(IInterface *controller)
    : TInterfacedHideObject(controller)
    , FOrginalReferences(CreateOwned<TObjectReferences>())
{
    // A settings object is aggregated by its device, whose end is announced under the
    // device's identity: the hide notice names the device, not the listed object.
    FOrginalReferences->OnObjectHiding = TNotifyIUnknown(this, &TMultiSettingsCombiner::DeviceHiding);
}

TMultiSettingsCombiner::~TMultiSettingsCombiner()
{
    FOrginalReferences->OnObjectHiding = {};
}

std::vector<TComPtr<ISettings>> TMultiSettingsCombiner::ListedSettings() const
{
    std::vector<TComPtr<ISettings>> list;
    for (std::int32_t i = 0; i < FOrginalReferences->Count(); ++i) {
        if (TComPtr<ISettings> settings = Query<ISettings>(FOrginalReferences->Objects(i))) {
            list.push_back(std::move(settings));
        }
    }
    return list;
}

HRESULT TMultiSettingsCombiner::Put(TSettingIndex setting, std::int64_t value)
{
    HRESULT result = E_ACCESSDENIED;
    // A copy: a write may make a listed object end.
    for (const TComPtr<ISettings> &settings : ListedSettings()) {
        result = settings->Put(setting, value);
    }
    return result;
}

HRESULT TMultiSettingsCombiner::Get(TSettingIndex setting, std::int64_t &value)
{
    const std::vector<TComPtr<ISettings>> list = ListedSettings();
    return list.empty() ? E_ACCESSDENIED : list.front()->Get(setting, value);
}

TSettingMask TMultiSettingsCombiner::GetNativeSupports(std::uint32_t options)
{
    TSettingMask mask;
    for (const TComPtr<ISettings> &settings : ListedSettings()) {
        mask = mask
               | ((options & 1) != 0 ? settings->GetNativeSupportsSet()
                                     : settings->GetNativeSupportsGet());
    }
    return mask;
}

void TMultiSettingsCombiner::DeviceHiding(TObject * /*sender*/, IInterface *object)
{
    const TComPtr<IInterface> device = Identity(object);
    for (std::int32_t i = FOrginalReferences->Count() - 1; i >= 0; --i) {
        IInterface *listed = FOrginalReferences->Objects(i);
        if (listed != device.Get() && BelongsTo(listed, device.Get())) {
            while (FOrginalReferences->Remove(listed)) {
            }
        }
    }
}

} // namespace kelvara
