/*
 * Converts between a list of texts and its one-line form. The splitter walks the text once with a
 * single index shared with its blank-skipping lambda; the joiner quotes what the splitter would
 * otherwise break apart.
 */
#include "common/CommaText.h"

namespace kelvara {

namespace {

constexpr char16_t Quote = u'"';
constexpr char16_t Comma = u',';

bool IsBlank(char16_t ch) noexcept
{
    return ch <= u' ';
}

} // namespace

std::vector<WideString> SplitCommaText(std::u16string_view text)
{
    std::vector<WideString> fields;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
    };
    skipBlanks();
    while (i < text.size()) {
        WideString field;
        if (text[i] == Quote) {
            ++i;
            while (i < text.size()) {
                if (text[i] == Quote) {
                    // The doubled quote has to be tested before the closing one: "a""b" yields
                    // a"b. Without a closing quote the field runs to the end of the text.
                    if (i + 1 < text.size() && text[i + 1] == Quote) {
                        field += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // Nothing is taken when a comma stands here, so ",a" gives an empty field and then a;
            // the comma is consumed below, which keeps the loop advancing.
            const std::size_t start = i;
            while (i < text.size() && !IsBlank(text[i]) && text[i] != Comma) {
                ++i;
            }
            field.assign(text.substr(start, i - start));
        }
        fields.push_back(std::move(field));
        skipBlanks();
        if (i < text.size() && text[i] == Comma) {
            ++i;
            // Tested before blanks are skipped, so the comma must be the very last character.
            if (i == text.size()) {
                fields.emplace_back();
            }
            skipBlanks();
        }
    }
    return fields;
}

WideString JoinCommaText(const std::vector<WideString> &fields)
{
    // Joined plainly, this list would become an empty text, which splits into no fields at all.
    if (fields.size() == 1 && fields.front().empty()) {
        return u"\"\"";
    }
    WideString text;
    for (std::size_t n = 0; n < fields.size(); ++n) {
        const WideString &field = fields[n];
        if (n > 0) {
            text += Comma;
        }
        bool quoted = false;
        for (const char16_t ch : field) {
            quoted = quoted || IsBlank(ch) || ch == Comma || ch == Quote;
        }
        if (!quoted) {
            text += field;
            continue;
        }
        text += Quote;
        for (const char16_t ch : field) {
            text += ch;
            if (ch == Quote) {
                text += Quote;
            }
        }
        text += Quote;
    }
    return text;
}

} // namespace kelvara
