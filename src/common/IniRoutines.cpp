/*
 * Moves settings between ini text, in-memory ini objects, numbers, rectangles and the published
 * properties of objects. MergeIniTexts is built from the other text helpers: it parses both texts
 * with MemIniFileSetText, overlays them with CopyIniValues and formats the result with
 * MemIniFileGetText. The two property routines walk the class's published property list and share
 * the property name as the key, so one reads the keys the other writes. Nothing is kept between
 * calls; the state lives in the ini and the object passed in.
 */
#include "common/IniRoutines.h"

#include "common/RectRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <limits>

namespace kelvara {

namespace {

// A property without type information counts as having no text form.
bool HasTextForm(const TTypeInfo *type) noexcept
{
    const TTypeKinds withoutText =
        NoValueTypeKinds | TTypeKinds{TTypeKind::tkUnknown, TTypeKind::tkDynArray};
    return type != nullptr && !withoutText.Contains(type->Kind);
}

} // namespace

void MemIniFileSetText(TMemIniFile &ini, std::u16string_view text)
{
    try {
        ini.SetText(text);
    } catch (...) {
        // Drops whatever a failed parse may have stored, so the caller never works with half a
        // text.
        ini.Clear();
    }
}

WideString MemIniFileGetText(const TMemIniFile &ini)
{
    try {
        return ini.GetText();
    } catch (...) {
        return {};
    }
}

void CopyIniValues(TMemIniFile &dest, const TMemIniFile &source)
{
    for (const WideString &section : source.ReadSections()) {
        for (const WideString &key : source.ReadSection(section)) {
            dest.WriteString(section, key, source.ReadString(section, key, {}));
        }
    }
}

WideString MergeIniTexts(std::u16string_view a, std::u16string_view b)
{
    // With one side empty the other is returned as it stands, without a pass through the parser.
    if (a.empty()) {
        return WideString(b);
    }
    if (b.empty()) {
        return WideString(a);
    }
    TMemIniFile merged;
    TMemIniFile other;
    MemIniFileSetText(merged, a);
    MemIniFileSetText(other, b);
    // `merged` must already hold A here, because later writes win: X=1 overlaid with X=2 and Y=3
    // in the same section ends as X=2, Y=3.
    CopyIniValues(merged, other);
    return MemIniFileGetText(merged);
}

std::int64_t ReadIniInt64(const TMemIniFile &ini,
                          std::u16string_view section,
                          std::u16string_view key,
                          std::int64_t defaultValue)
{
    WideString text = ini.ReadString(section, key, {});
    // "0x1F" becomes "$1F" and reads as 31. A bare "0x" is too short to be rewritten.
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        text.replace(0, 2, u"$");
    }
    std::int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

TRect ReadIniRect(const TMemIniFile &ini, std::u16string_view section, const TRect &defaultRect)
{
    const std::int32_t left = ini.ReadInteger(section, u"Left", defaultRect.Left);
    const std::int32_t top = ini.ReadInteger(section, u"Top", defaultRect.Top);
    // Held in 64 bits so that the sums below cannot overflow: left 2147483000 plus width 1000 is
    // 2147484000, which clamp lowers to 2147483647.
    const std::int64_t width = ini.ReadInteger(section, u"Width", defaultRect.Width());
    const std::int64_t height = ini.ReadInteger(section, u"Height", defaultRect.Height());
    // Sizes read from a file may be anything; keep the sums in range.
    const auto clamp = [](std::int64_t v) {
        using TLimits = std::numeric_limits<std::int32_t>;
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(v, TLimits::min(), TLimits::max()));
    };
    TRect r{left, top, clamp(left + width), clamp(top + height)};
    // A negative width or height puts the right or bottom edge before its opposite, so the edges
    // are put in order before the rectangle is placed.
    NormalizeRect(r);
    EnsureRectOnDesktop(r);
    return r;
}

void ReadObjectProperties(const TMemIniFile &ini,
                          std::u16string_view section,
                          TPublishedObject &object)
{
    for (const TPublishedProperty *property : PublishedProperties(object.PublishedClass())) {
        const WideString key = Utf8ToWide(property->Name);
        // A missing key leaves the property at its present value, so defaults set beforehand
        // survive.
        if (property->Writer == nullptr || !ini.ValueExists(section, key)) {
            continue;
        }
        try {
            WritePublishedProperty(object, *property, Variant(ini.ReadString(section, key, {})));
        } catch (const Exception &) {
            // A value edited into the file by hand must not keep the others from loading.
        }
    }
}

void WriteObjectProperties(TMemIniFile &ini,
                           std::u16string_view section,
                           const TPublishedObject &object,
                           bool onlyWritable)
{
    for (const TPublishedProperty *property : PublishedProperties(object.PublishedClass())) {
        if (property->Reader == nullptr || (onlyWritable && property->Writer == nullptr)
            || !HasTextForm(property->Type)) {
            continue;
        }
        const Variant value = ReadPublishedProperty(object, *property, /*preferStrings=*/true);
        ini.WriteString(section, Utf8ToWide(property->Name), value.AsString());
    }
}

} // namespace kelvara
