/*
 * Finds a font whose characters share one width: the preferred font is asked for fixed pitch and
 * tested, and if it fails the installed families are filtered, ordered and tested in turn. The
 * tests go through QFontInfo, which describes the font actually matched, while a QFont states a
 * request. If no family passes, the preferred font comes back with its hints set.
 */
#include "platform/gui/MonospaceFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvara {

namespace {

bool IsGenericFamily(const WideString &name)
{
    constexpr std::array<std::u16string_view, 4> Generic = {
        u"monospace", u"sans serif", u"sans-serif", u"serif"};
    return std::any_of(Generic.begin(), Generic.end(), [&name](std::u16string_view generic) {
        return SameTextAscii(name, generic);
    });
}

} // namespace

std::vector<WideString> MonospaceFamilyCandidates(const std::vector<TFontFamilyFacts> &families)
{
    std::vector<WideString> scalable;
    std::vector<WideString> bitmap;
    for (const TFontFamilyFacts &family : families) {
        if (family.FixedPitch && !IsGenericFamily(family.Name)) {
            (family.Scalable ? scalable : bitmap).push_back(family.Name);
        }
    }
    scalable.insert(scalable.end(), bitmap.begin(), bitmap.end());
    return scalable;
}

QFont MonospaceFont(const QFont &preferred)
{
    QFont font = preferred;
    // The hints steer the font matching towards a fixed-pitch face where the family leaves
    // the choice open.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch()) {
        return font;
    }
    // Some desktops map their fixed font to a face whose metrics are not marked fixed-pitch.
    std::vector<TFontFamilyFacts> families;
    // The font database is read here, after the preferred font has failed, so the usual case skips
    // the listing.
    for (const QString &family : QFontDatabase::families()) {
        families.push_back({family.toStdU16String(),
                            QFontDatabase::isFixedPitch(family),
                            QFontDatabase::isSmoothlyScalable(family)});
    }
    for (const WideString &family : MonospaceFamilyCandidates(families)) {
        // Copying `font` keeps its size, weight and hints; the family alone changes.
        QFont candidate = font;
        candidate.setFamily(QString::fromStdU16String(family));
        // The database marks the family as fixed-pitch, but the match for this size and weight may
        // differ, so it is tested again.
        if (QFontInfo(candidate).fixedPitch()) {
            return candidate;
        }
    }
    return font;
}

QFont MonospaceFont()
{
    return MonospaceFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

} // namespace kelvara
