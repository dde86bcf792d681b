/*
 * Decodes PNG pictures held in chunk attributes. ReadLanguagePNG finds the attribute for the
 * user's language and hands it to ReadPNGAttribute, which copies its data into memory and decodes
 * it there.
 */
#include "chunkfiles/ui/IFFImageRoutines.h"

#include "chunkfiles/IFFTextRoutines.h"
#include "platform/rtl/TMemoryStream.h"

#include <climits>
#include <exception>

namespace kelvara {

std::optional<QImage> ReadPNGAttribute(IIFFAttribute *attribute)
{
    if (!attribute) {
        return std::nullopt;
    }
    try {
        TMemoryStream data;
        if (!attribute->ReadStream(data)) {
            return std::nullopt;
        }
        QImage image;
        // The length is passed as an int, so larger data is refused before the cast; 2147483648
        // bytes would turn into a negative length.
        if (data.Size() > INT_MAX
            || !image.loadFromData(data.Memory(), static_cast<int>(data.Size()), "PNG")) {
            return std::nullopt;
        }
        return image;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QImage> ReadLanguagePNG(IIFFNode *node, TFourChars id)
{
    TComPtr<IIFFAttribute> attribute;
    if (!TryFindLanguageAttribute(node, id, attribute)) {
        return std::nullopt;
    }
    return ReadPNGAttribute(attribute.Get());
}

} // namespace kelvara
