/*
 * Builds the shared pool from a fixed colour text in a function-local static, so it is initialised
 * once even when first calls coincide.
 */
#include "instruments/hw/ChannelColorPool.h"

#include <string_view>

namespace kelvara {

namespace {

constexpr std::u16string_view ChannelColors =
    u"$00FF00;$FFFF00;$00FFFF;$0000FF;$4080FF;$FF8080;$C0C0C0;$C080FF;$80FF00;$FFFF80;$80FFFF;"
    u"$FF00FF";

} // namespace

TColorPool &ChannelColorPool()
{
    static TColorPool pool = [] {
        TColorPool made;
        made.SetColorsString(ChannelColors);
        return made;
    }();
    return pool;
}

} // namespace kelvara
