#pragma once

#include "platform/rtl/WideString.h"

#include <QFont>

#include <vector>

namespace kelvara {

// A font family as the font database describes it.
struct TFontFamilyFacts
{
    WideString Name;
    bool FixedPitch = false;
    bool Scalable = true;
};

// The families worth trying for a fixed-pitch text when the desktop's own fixed font does not
// resolve to one: the fixed-pitch families, scalable ones before bitmap ones, each group in
// the order given. The generic names ("Monospace", "Sans Serif", "Serif", any case) are left
// out: they stand for whatever the desktop maps them to, which is what failed.
std::vector<WideString> MonospaceFamilyCandidates(const std::vector<TFontFamilyFacts> &families);

// A font for text in columns (logs, dumps): `preferred` when it resolves to a fixed-pitch
// font, else the first installed fixed-pitch family that does, at the size of `preferred`.
// With no fixed-pitch font installed it is `preferred`, asked for fixed pitch, which stays
// readable. Main thread.
QFont MonospaceFont(const QFont &preferred);
// The same from the desktop's fixed font.
QFont MonospaceFont();

} // namespace kelvara
