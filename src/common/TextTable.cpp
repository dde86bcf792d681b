#include "common/TextTable.h"

#include "common/EmbeddedTexts.h"
#include "platform/rtl/NumberFormat.h"

namespace kelvara {

TJXIDWideStrings UITexts;
TJXIDWideStrings EnglishTexts;
std::vector<std::uint16_t> UILanguages;
std::uint16_t UILanguage = 1033;
AnsiString UIFontName = "Tahoma";

WideString FileFilterA;
WideString FileFilterB;
WideString FileFilterIndex;
WideString FileFilterC;
WideString FileFilterAll;
WideString FileFilterAllDorvik;

namespace {

// One line of the new texts, e.g.
//   JXID_DEMOMAINSSOURCE = $00180002; // 'Demo mains source'
// The identifier runs from the first "$" to the next ";"; the text lies between the first
// quote after it and the last quote of the line. Quotes inside stay as written.
void AddNewTextLine(std::u16string_view line,
                    TJXIDWideStrings &uiTexts,
                    TJXIDWideStrings &englishTexts)
{
    const std::size_t dollar = line.find(u'$');
    if (dollar == line.npos) {
        return;
    }
    const std::size_t semicolon = line.find(u';', dollar + 1);
    if (semicolon == line.npos) {
        return;
    }
    std::int32_t id = 0;
    if (!TryStrToInt(line.substr(dollar, semicolon - dollar), id)) {
        return;
    }
    // The search for the opening quote starts at the identifier's last character.
    const std::size_t open = line.find(u'\'', semicolon - 1);
    if (open == line.npos) {
        return;
    }
    // The closing quote is looked for from the second character after the opening one.
    std::size_t close = open + 1;
    for (std::size_t at = line.find(u'\'', open + 2); at != line.npos;
         at = line.find(u'\'', at + 1)) {
        close = at;
    }
    const std::u16string_view text = line.substr(open + 1, close - open - 1);
    uiTexts.AddItem(static_cast<std::uint32_t>(id), text);
    englishTexts.AddItem(static_cast<std::uint32_t>(id), text);
}

WideString Filter(std::uint32_t descriptionID, std::u16string_view extension)
{
    const WideString description = UITexts.GetItem(descriptionID);
    return description + u" (*." + WideString(extension) + u") | *." + WideString(extension);
}

} // namespace

void LoadNewTextsFrom(std::u16string_view lines,
                      TJXIDWideStrings &uiTexts,
                      TJXIDWideStrings &englishTexts)
{
    while (!lines.empty()) {
        const std::size_t end = lines.find_first_of(u"\r\n");
        AddNewTextLine(lines.substr(0, end), uiTexts, englishTexts);
        if (end == lines.npos) {
            break;
        }
        const bool crlf = lines[end] == u'\r' && end + 1 < lines.size() && lines[end + 1] == u'\n';
        lines.remove_prefix(end + (crlf ? 2 : 1));
    }
}

void LoadNewTexts(TJXIDWideStrings &uiTexts, TJXIDWideStrings &englishTexts)
{
    LoadNewTextsFrom(Utf8ToWide(NewTextsResource()), uiTexts, englishTexts);
}

void BuildFileFilters()
{
    const WideString settings = UITexts.GetItem(0x100009);
    const WideString objects = UITexts.GetItem(0x100251);
    const WideString templates = UITexts.GetItem(0x100353);
    FileFilterA = Filter(0x100008, settings);
    FileFilterB = Filter(0x100252, objects);
    FileFilterIndex = Filter(0x100462, u"jxidx");
    FileFilterC = Filter(0x100352, templates);
    const WideString ownList =
        u"*." + settings + u", *." + objects + u", *." + templates + u", *.jxidx";
    const WideString ownPatterns =
        u"*." + settings + u";*." + objects + u";*." + templates + u";*.jxidx";
    FileFilterAll = UITexts.GetItem(0x100002) + u" (" + ownList + u") | " + ownPatterns;
    FileFilterAllDorvik = UITexts.GetItem(0x10021E) + u" (" + ownList + u", *.DAT, *.SET)| "
                          + ownPatterns + u";*.DAT;*.SET";
}

} // namespace kelvara
