#include "ui/base/QtUITexts.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"

namespace kelvara {

QString UIText(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id));
}

QString UILabelText(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id) + u":");
}

} // namespace kelvara
