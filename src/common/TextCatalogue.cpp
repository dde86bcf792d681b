/*
 * Parses catalogue text line by line into languages, their texts and their fallback lists, and can
 * copy the texts of one language into a table. The latest header decides how the following lines
 * are read: as texts of the current language or as fallback lists. The helpers that parse a piece
 * answer false, and the reader turns that into an exception with the line number. Nothing partial
 * is handed out, since the result is returned only after the last line.
 */
#include "common/TextCatalogue.h"

#include "common/TJXIDWideStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <cctype>
#include <string>

namespace kelvara {

namespace {

// Carriage returns count as blanks because the reader cuts lines at the line feed only, so CR LF
// files leave one at the end of each line.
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

// Clears `result` first, so the reader can use one buffer for all lines. On failure it holds the
// part converted so far.
bool TryUnescape(std::string_view text, std::string &result)
{
    result.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // A backslash as the last character has nothing to stand for and fails, as an unknown
        // escape does.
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

// The first character must be a digit, which refuses a sign before the conversion sees it. The
// range is checked before narrowing, as 65536 would otherwise become 0.
bool TryLanguage(std::string_view text, std::uint16_t &language)
{
    std::int32_t value = 0;
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))
        || !TryStrToInt(Utf8ToWide(text), value) || value <= 0 || value > 0xFFFF) {
        return false;
    }
    language = static_cast<std::uint16_t>(value);
    return true;
}

// Finds the entry of a language or appends an empty one. Appending can move the vector's elements,
// so a reference from an earlier call must not be used after a later one.
TTextCatalogue::TLanguage &LanguageOf(TTextCatalogue &catalogue, std::uint16_t language)
{
    for (TTextCatalogue::TLanguage &entry : catalogue.Languages) {
        if (entry.Language == language) {
            return entry;
        }
    }
    catalogue.Languages.push_back({language, {}});
    return catalogue.Languages.back();
}

} // namespace

TTextCatalogue ReadTextCatalogue(std::string_view catalogue)
{
    TTextCatalogue result;
    TTextCatalogue::TLanguage *language = nullptr;
    bool inFallbacks = false;
    std::size_t lineNumber = 0;
    std::string text;
    while (!catalogue.empty()) {
        const std::size_t end = catalogue.find('\n');
        const std::string_view line = TrimAscii(catalogue.substr(0, end));
        // Without a line feed `end` is npos, and npos + 1 wraps to 0: removing that many
        // characters would repeat the last line for ever.
        catalogue.remove_prefix(end == catalogue.npos ? catalogue.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // A lone "[" fails here too, being its own last character, so the line has at least
            // two characters when size() - 2 is computed below.
            if (line.back() != ']') {
                FailLine(lineNumber, "bad language");
            }
            const std::string_view name = line.substr(1, line.size() - 2);
            inFallbacks = name == "fallbacks";
            if (inFallbacks) {
                continue;
            }
            std::uint16_t value = 0;
            if (!TryLanguage(name, value)) {
                FailLine(lineNumber, "bad language");
            }
            // Replaced at each language header, the only place where Languages grows, so the
            // pointer never outlives a move of the elements.
            language = &LanguageOf(result, value);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inFallbacks) {
            std::uint16_t first = 0;
            if (equals == line.npos || !TryLanguage(TrimAscii(line.substr(0, equals)), first)) {
                FailLine(lineNumber, "expected <language> = <languages>");
            }
            std::vector<std::uint32_t> list;
            std::string_view rest = line.substr(equals + 1);
            // Takes one language per round up to the next comma. "1031 = 1033, 1036" gives 1031
            // with the list {1033, 1036}; an empty piece, as after a trailing comma, is an error.
            while (true) {
                const std::size_t comma = rest.find(',');
                std::uint16_t entry = 0;
                if (!TryLanguage(TrimAscii(rest.substr(0, comma)), entry)) {
                    FailLine(lineNumber, "bad language");
                }
                list.push_back(entry);
                if (comma == rest.npos) {
                    break;
                }
                rest.remove_prefix(comma + 1);
            }
            result.Fallbacks.emplace_back(first, std::move(list));
            continue;
        }
        std::int64_t id = 0;
        // The prefix test refuses decimal identifiers, which the conversion alone would accept.
        // Reading into 64 bits lets values above 0xFFFFFFFF be noticed instead of cut off.
        if (equals == line.npos || !line.starts_with("0x")
            || !TryStrToInt64(Utf8ToWide(TrimAscii(line.substr(0, equals))), id) || id < 0
            || id > 0xFFFFFFFF) {
            FailLine(lineNumber, "expected 0x<identifier> = <text>");
        }
        // The split is at the first "=", so the text may contain more of them. Trimming comes
        // before unescaping, so a \t or \n written at either end of the text survives.
        if (!TryUnescape(TrimAscii(line.substr(equals + 1)), text)) {
            FailLine(lineNumber, "bad escape");
        }
        // Text lines ahead of the first language header are checked for their form but stored
        // nowhere.
        if (language) {
            // Two texts under one identifier would leave one of them unseen, whichever the
            // table keeps: a catalogue merged from two sources that chose the same new
            // identifier fails here instead.
            const auto identifier = static_cast<std::uint32_t>(id);
            for (const auto &[known, knownText] : language->Texts) {
                if (known == identifier) {
                    FailLine(lineNumber, "identifier given twice in one language");
                }
            }
            language->Texts.emplace_back(identifier, Utf8ToWide(text));
        }
    }
    return result;
}

void AddCatalogueTexts(std::string_view catalogue, std::uint16_t language, TJXIDWideStrings &table)
{
    // The whole catalogue is parsed before the first item is added, so a bad line in any language
    // raises with `table` unchanged. The loop keeps the temporary catalogue alive while it runs.
    for (const TTextCatalogue::TLanguage &entry : ReadTextCatalogue(catalogue).Languages) {
        if (entry.Language == language) {
            for (const auto &[id, text] : entry.Texts) {
                table.AddItem(id, text);
            }
        }
    }
}

} // namespace kelvara
