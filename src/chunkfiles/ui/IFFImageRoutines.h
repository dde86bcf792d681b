#pragma once

#include "chunkfiles/IFFInterfaces.h"

#include <QImage>

#include <optional>

namespace kelvara {

// The PNG picture a data chunk holds; none when the chunk is empty, holds no PNG image or
// cannot be read. Never raises.
std::optional<QImage> ReadPNGAttribute(IIFFAttribute *attribute);
// The PNG picture of a field of `node` in the best language of UILanguages, as
// TryFindLanguageAttribute finds it; none when the field is missing or no PNG image.
std::optional<QImage> ReadLanguagePNG(IIFFNode *node, TFourChars id);

} // namespace kelvara
