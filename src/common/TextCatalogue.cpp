#include "common/TextCatalogue.h"

#include "common/TJXIDWideStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <string>

namespace kelvara {

namespace {

std::string_view TrimAscii(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

[[noreturn]] void FailLine(std::size_t lineNumber, std::string_view why)
{
    std::string message = "Text catalogue line " + std::to_string(lineNumber) + ": ";
    message += why;
    throw EConvertError(std::string_view(message));
}

bool TryUnescape(std::string_view text, std::string &result)
{
    result.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

void AddCatalogueTexts(std::string_view catalogue, std::uint16_t language, TJXIDWideStrings &table)
{
    bool inLanguage = false;
    std::size_t lineNumber = 0;
    std::string text;
    while (!catalogue.empty()) {
        const std::size_t end = catalogue.find('\n');
        const std::string_view line = TrimAscii(catalogue.substr(0, end));
        catalogue.remove_prefix(end == catalogue.npos ? catalogue.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            std::int32_t value = 0;
            if (line.back() != ']'
                || !TryStrToInt(Utf8ToWide(line.substr(1, line.size() - 2)), value) || value <= 0
                || value > 0xFFFF) {
                FailLine(lineNumber, "bad language");
            }
            inLanguage = value == language;
            continue;
        }
        const std::size_t equals = line.find('=');
        std::int64_t id = 0;
        if (equals == line.npos || !line.starts_with("0x")
            || !TryStrToInt64(Utf8ToWide(TrimAscii(line.substr(0, equals))), id) || id < 0
            || id > 0xFFFFFFFF) {
            FailLine(lineNumber, "expected 0x<identifier> = <text>");
        }
        if (!TryUnescape(TrimAscii(line.substr(equals + 1)), text)) {
            FailLine(lineNumber, "bad escape");
        }
        if (inLanguage) {
            table.AddItem(static_cast<std::uint32_t>(id), Utf8ToWide(text));
        }
    }
}

} // namespace kelvara
