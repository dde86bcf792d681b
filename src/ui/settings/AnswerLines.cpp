/*
 * Turns remembered answers from the ini into rows for display. ReadAnswerLines yields "key=value"
 * lines, DecodeAnswerLine looks up the texts behind their numbers, and AnswerLineKey recovers the
 * ini key from a line.
 */
#include "ui/settings/AnswerLines.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvara {

namespace {

constexpr std::uint32_t UnshowableQuestionTextID = 0x100182;
constexpr std::uint32_t UnknownAnswerTextID = 0x100036;

// The text identifiers do not follow the order of the answer numbers, hence a table. Numbers
// without an entry, such as 8 to 11, fall through to the unknown answer.
constexpr std::array<std::pair<std::int32_t, std::uint32_t>, 10> AnswerTexts{{
    {1, 0x10001C},
    {2, 0x10001D},
    {3, 0x100284},
    {4, 0x100285},
    {5, 0x10014A},
    {6, 0x100282},
    {7, 0x100283},
    {12, 0x100286},
    {13, 0x100288},
    {14, 0x100287},
}};

// Only plain decimal numbers: the keys are written that way, and a hexadecimal-looking
// text is as foreign here as any other.
bool TryDecimal(std::u16string_view text, std::int32_t &value)
{
    const bool decimal = std::none_of(
        text.begin(), text.end(), [](char16_t c) { return c == u'$' || c == u'x' || c == u'X'; });
    return decimal && TryStrToInt(text, value);
}

} // namespace

std::uint32_t AnswerTextID(std::int32_t answer) noexcept
{
    for (const auto &[number, textID] : AnswerTexts) {
        if (number == answer) {
            return textID;
        }
    }
    return UnknownAnswerTextID;
}

TAnswerRow DecodeAnswerLine(std::u16string_view line)
{
    TAnswerRow row;
    // Set up front, so every failure below simply leaves this text in place.
    row.Question = UITexts.GetItem(UnshowableQuestionTextID);
    const std::vector<WideString> fields = SplitString(line, u'=');
    if (fields.size() == 2) {
        std::int32_t answer = 0;
        if (TryDecimal(fields[1], answer)) {
            row.Answer = UITexts.GetItem(AnswerTextID(answer));
            // For "12,34=6" this collects texts 12 and 34, which become two lines, while answer 6
            // gives text 0x100282.
            std::vector<WideString> texts;
            for (const WideString &field : SplitString(fields[0], u',')) {
                std::int32_t id = 0;
                if (!TryDecimal(field, id)) {
                    // One bad identifier discards the texts already collected, so a question is
                    // never shown in part.
                    texts.clear();
                    break;
                }
                texts.push_back(UITexts.GetItem(static_cast<std::uint32_t>(id)));
            }
            if (!texts.empty()) {
                row.Question = JoinStrings(texts, u"\r\n");
            }
        }
    }
    // Counts line feeds in the finished text, so breaks inside a single text count too.
    row.LineCount = CountChar(u'\n', row.Question) + 1;
    return row;
}

std::vector<WideString> ReadAnswerLines(const TMemIniFile &ini)
{
    std::vector<WideString> lines;
    for (const WideString &key : ini.ReadSection(AnswersSection)) {
        lines.push_back(key + u"=" + ini.ReadString(AnswersSection, key, u""));
    }
    return lines;
}

WideString AnswerLineKey(std::u16string_view line)
{
    // Without "=" find returns npos, and substr then takes the whole line.
    return WideString(line.substr(0, line.find(u'=')));
}

} // namespace kelvara
