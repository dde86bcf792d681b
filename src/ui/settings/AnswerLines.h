#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

// The answers the user asked to keep for good live in section "Answers" of the application
// ini: key = the question's text identifiers in decimal joined by ",", value = the answer
// as a modal-result number. The routines below show and remove them; Qt-free, main thread
// (the texts come from UITexts).

inline constexpr std::u16string_view AnswersSection = u"Answers";

// The text identifier of an answer number: OK, Cancel, Abort, Retry, Ignore, Yes, No, All,
// No to all, Yes to all; any other number gives the identifier of an unknown answer.
std::uint32_t AnswerTextID(std::int32_t answer) noexcept;

// One remembered answer as the page lists it.
struct TAnswerRow
{
    // The question's texts, one per line (joined by CR LF).
    WideString Question;
    WideString Answer;
    // The number of lines of Question.
    std::int32_t LineCount = 1;
};

// Decodes one "key=value" line of the section. A line that does not split into exactly two
// fields at "=", or whose value or identifiers are not decimal numbers, shows the text of a
// question that cannot be shown (a value that fails leaves the answer empty; identifiers
// that fail keep the answer). Never raises.
TAnswerRow DecodeAnswerLine(std::u16string_view line);

// The section's entries as "key=value" lines, in section order.
std::vector<WideString> ReadAnswerLines(const TMemIniFile &ini);
// The key of such a line: its text before the first "=" (all of it without one).
WideString AnswerLineKey(std::u16string_view line);

} // namespace kelvara
