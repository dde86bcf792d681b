#include "data/arrays/JXRecords.h"

#include "platform/com/IInterface.h"

namespace kelvara {
namespace {

void AddRefReference(IInterface *slot) noexcept
{
    if (slot) {
        slot->_AddRef();
    }
}

void ReleaseTaken(IInterface *taken) noexcept
{
    if (taken) {
        taken->_Release();
    }
}

} // namespace

void AddRefInterfaces(const TI2CMessage &message) noexcept
{
    AddRefReference(message.Data);
    AddRefReference(message.Ack);
}

void AddRefInterfaces(const TProfibusMessage &message) noexcept
{
    AddRefReference(message.DU);
}

// The slots are cleared before the references go, so a release that reaches this record
// again finds nil.
void ReleaseInterfaces(TI2CMessage &message) noexcept
{
    IInterface *data = message.Data;
    IInterface *ack = message.Ack;
    message.Data = nullptr;
    message.Ack = nullptr;
    ReleaseTaken(data);
    ReleaseTaken(ack);
}

void ReleaseInterfaces(TProfibusMessage &message) noexcept
{
    IInterface *du = message.DU;
    message.DU = nullptr;
    ReleaseTaken(du);
}

} // namespace kelvara
