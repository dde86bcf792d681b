/*
 * Stops a filter call before its kernel runs unless the elements are records with the GUID of
 * TCANMessage.
 */
#include "protocols/elements/TCustomElementFilterCAN.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"

namespace kelvara {

void TCustomElementFilterCAN::CheckInput()
{
    if (!FRecordInfo || FRecordInfo->GetGuid() != GUID_TCANMessage) {
        throw EJXDUnsupportedInputDataType(FElementType, FRecordInfo.Get());
    }
}

} // namespace kelvara
