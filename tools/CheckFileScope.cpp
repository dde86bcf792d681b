// Checks the rule of the grouped build: the sources of one target are compiled as one
// translation unit (kelvara_group_sources), so what one source declares at file scope is seen
// by the sources after it. The check reads a list of targets and their grouped sources and
// fails on
//   - a file-scope name declared by two sources of one target: a function, variable, constant,
//     type or alias in an anonymous namespace, a static function or variable, a constant or a
//     type defined in a named namespace, a name a using-declaration brings in (using
//     detail::Helper;) and a namespace alias, and
//   - a using-directive or a using-enum-declaration at file scope (outside every function and
//     class), which would carry into the sources after it. The standard's literal namespaces
//     are let through: their operators cannot clash with a name of ours;
//   - a macro that a source defines and does not #undef before its end, which would carry
//     into the sources after it as well.
//
//   kelvara_check_file_scope <list file> [<source root>]
//
// The list file has a line "target <name>" before the sources of each target, one path a line;
// a relative path is taken from the source root, by default the list file's folder.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TToken
{
    std::string Text;
    int Line = 0;
};

bool IsIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifier(const std::string &text)
{
    return !text.empty() && IsIdentifierStart(text[0]);
}

// The source as tokens, without comments and preprocessor lines; a string or character literal
// becomes the token "\"" (its text does not matter here). The preprocessor lines go to
// `directives`, joined over their continuations and without comments.
std::vector<TToken> Tokenize(const std::string &source, std::vector<TToken> &directives)
{
    std::vector<TToken> tokens;
    int line = 1;
    bool lineStart = true;
    std::size_t i = 0;
    const std::size_t n = source.size();
    auto skipTo = [&](std::size_t end) {
        for (; i < end && i < n; ++i) {
            if (source[i] == '\n') {
                ++line;
            }
        }
    };
    while (i < n) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A preprocessor line with its continuations.
            TToken directive{"", line};
            while (i < n && source[i] != '\n') {
                if (source[i] == '\\' && i + 1 < n && source[i + 1] == '\n') {
                    ++line;
                    i += 2;
                    directive.Text += ' ';
                    continue;
                }
                if (source[i] == '/' && i + 1 < n && source[i + 1] == '*') {
                    const std::size_t end = source.find("*/", i + 2);
                    skipTo(end == std::string::npos ? n : end + 2);
                    directive.Text += ' ';
                    continue;
                }
                if (source[i] == '/' && i + 1 < n && source[i + 1] == '/') {
                    while (i < n && source[i] != '\n') {
                        ++i;
                    }
                    break;
                }
                directive.Text += source[i];
                ++i;
            }
            directives.push_back(std::move(directive));
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && source[i + 1] == '/') {
            while (i < n && source[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            const std::size_t end = source.find("*/", i + 2);
            skipTo(end == std::string::npos ? n : end + 2);
            continue;
        }
        if (IsIdentifierStart(c)) {
            std::size_t end = i;
            while (end < n && IsIdentifierChar(source[end])) {
                ++end;
            }
            std::string word = source.substr(i, end - i);
            // A raw string literal: R"delimiter( ... )delimiter".
            if (end < n && source[end] == '"' && !word.empty() && word.back() == 'R') {
                const std::size_t open = source.find('(', end);
                if (open != std::string::npos) {
                    const std::string close =
                        ")" + source.substr(end + 1, open - end - 1) + "\"";
                    const std::size_t stop = source.find(close, open);
                    tokens.push_back({"\"", line});
                    skipTo(stop == std::string::npos ? n : stop + close.size());
                    continue;
                }
            }
            // An encoding prefix belongs to the literal after it.
            if (end < n && (source[end] == '"' || source[end] == '\'')
                && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = end;
                continue;
            }
            tokens.push_back({word, line});
            i = end;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < n
                   && (IsIdentifierChar(source[end]) || source[end] == '.' || source[end] == '\''
                       || ((source[end] == '+' || source[end] == '-')
                           && (source[end - 1] == 'e' || source[end - 1] == 'E'
                               || source[end - 1] == 'p' || source[end - 1] == 'P')))) {
                ++end;
            }
            tokens.push_back({"0", line});
            i = end;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            while (end < n && source[end] != c && source[end] != '\n') {
                end += source[end] == '\\' ? 2 : 1;
            }
            tokens.push_back({"\"", line});
            i = std::min(end + 1, n);
            // A user-defined literal's suffix belongs to the literal.
            while (i < n && IsIdentifierChar(source[i])) {
                ++i;
            }
            continue;
        }
        if (c == ':' && i + 1 < n && source[i + 1] == ':') {
            tokens.push_back({"::", line});
            i += 2;
            continue;
        }
        tokens.push_back({std::string(1, c), line});
        ++i;
    }
    return tokens;
}

bool IsMacroName(const std::string &name)
{
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

struct TName
{
    std::string Name;
    int Line = 0;
    // What a using-declaration or a namespace alias stands for ("using a::b", "namespace a");
    // empty for a declaration of its own.
    std::string Entity;
};

// Whether two sources of one target may both declare a name, given what each declaration
// stands for: the same namespace alias twice, or two using-declarations, whose functions
// join one overload set. Anything else under one name clashes once the two are grouped.
bool MayShareName(const std::string &entity, const std::string &other)
{
    const auto isUsing = [](const std::string &e) { return e.rfind("using ", 0) == 0; };
    return (!entity.empty() && entity == other) || (isUsing(entity) && isUsing(other));
}

struct TFound
{
    std::vector<TName> Names;
    std::vector<std::pair<std::string, int>> UsingDirectives; // "namespace X" or "enum X", line
};

// The macros that the preprocessor lines define and leave defined at the source's end, with
// the line of their last definition, in the order of those lines.
std::vector<std::pair<std::string, int>> MacrosLeftDefined(const std::vector<TToken> &directives)
{
    std::map<std::string, int> defined;
    for (const TToken &directive : directives) {
        // "#", blanks, the directive's name, blanks, the macro's name.
        std::istringstream words(directive.Text.substr(1));
        std::string kind;
        words >> kind;
        if (kind != "define" && kind != "undef") {
            continue;
        }
        std::string rest;
        words >> rest;
        std::size_t end = 0;
        while (end < rest.size() && IsIdentifierChar(rest[end])) {
            ++end;
        }
        const std::string name = rest.substr(0, end);
        if (name.empty()) {
            continue;
        }
        if (kind == "define") {
            defined[name] = directive.Line;
        } else {
            defined.erase(name);
        }
    }
    std::vector<std::pair<std::string, int>> left(defined.begin(), defined.end());
    std::stable_sort(
        left.begin(), left.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return left;
}

enum class EScope { Namespace, AnonymousNamespace, Class, Other };

// The statement's tokens with a leading template head left out.
std::size_t SkipTemplateHead(const std::vector<TToken> &statement)
{
    std::size_t at = 0;
    while (at + 1 < statement.size() && statement[at].Text == "template"
           && statement[at + 1].Text == "<") {
        int depth = 0;
        for (++at; at < statement.size(); ++at) {
            if (statement[at].Text == "<") {
                ++depth;
            } else if (statement[at].Text == ">") {
                if (--depth == 0) {
                    ++at;
                    break;
                }
            }
        }
    }
    return at;
}

// The name that a namespace-scope declaration or definition introduces, or "" when it
// introduces none this check looks at. `local` tells whether the declaration is file-local by
// its place (an anonymous namespace); `opensBody` whether a brace follows the statement.
std::string DeclaredName(const std::vector<TToken> &statement,
                         bool local,
                         bool opensBody,
                         bool &isType,
                         std::string &entity)
{
    isType = false;
    entity.clear();
    // The tokens from `from` on, joined.
    auto joined = [&](std::size_t from) {
        std::string text;
        for (std::size_t k = from; k < statement.size(); ++k) {
            text += statement[k].Text;
        }
        return text;
    };
    std::size_t at = SkipTemplateHead(statement);
    if (at >= statement.size()) {
        return "";
    }
    const std::string &first = statement[at].Text;
    if (first == "using") {
        // An alias: using Name = ...;
        if (at + 2 < statement.size() && IsIdentifier(statement[at + 1].Text)
            && statement[at + 2].Text == "=") {
            isType = true;
            return statement[at + 1].Text;
        }
        // A using-declaration (using detail::Helper;) brings in the last name it names.
        if (statement.size() > at + 2 && statement[statement.size() - 2].Text == "::"
            && IsIdentifier(statement.back().Text)) {
            entity = "using " + joined(at + 1);
            return statement.back().Text;
        }
        return "";
    }
    // A namespace alias: namespace Name = ...;
    if (first == "namespace" && at + 2 < statement.size() && IsIdentifier(statement[at + 1].Text)
        && statement[at + 2].Text == "=") {
        entity = "namespace " + joined(at + 3);
        return statement[at + 1].Text;
    }
    if (first == "namespace" || first == "static_assert" || first == "extern"
        || first == "friend" || first == "inline" || first == "operator") {
        return "";
    }
    if (first == "typedef") {
        // The last name, before any attribute and any array or function declarator.
        std::string name;
        for (std::size_t k = at + 1; k < statement.size(); ++k) {
            const std::string &text = statement[k].Text;
            if (text == "__attribute__" || text == "[" || text == "(") {
                if (!name.empty() && text == "(" && statement[k - 1].Text != "*") {
                    break;
                }
                k += text == "__attribute__" ? 2 : 1;
                continue;
            }
            if (IsIdentifier(text)) {
                name = text;
            }
        }
        isType = !name.empty();
        return name;
    }
    if (first == "class" || first == "struct" || first == "union" || first == "enum") {
        // A type's definition: the name before the base list or the body; a declaration
        // alone (class TFoo;) declares nothing here.
        if (!opensBody) {
            return "";
        }
        std::size_t k = at + 1;
        if (first == "enum" && k < statement.size()
            && (statement[k].Text == "class" || statement[k].Text == "struct")) {
            ++k;
        }
        std::string name;
        for (; k < statement.size(); ++k) {
            const std::string &text = statement[k].Text;
            if (text == ":" || text == "final") {
                break;
            }
            if (text == "::" || text == "<") {
                return ""; // a nested type's definition or a specialisation
            }
            if (IsIdentifier(text) && text != "alignas") {
                name = text;
            }
        }
        isType = true;
        return name;
    }
    // A function or a variable: the last name before the first '=', '(', '[', '{', ',' or
    // ';' outside angle brackets. A qualified name defines something declared elsewhere.
    bool isStatic = false;
    bool isConstant = false;
    int angles = 0;
    std::string name;
    bool qualified = false;
    for (std::size_t k = at; k < statement.size(); ++k) {
        const std::string &text = statement[k].Text;
        if (text == "static") {
            isStatic = true;
        } else if (text == "const" || text == "constexpr") {
            isConstant = true;
        }
        if (text == "[" && name.empty()) {
            ++k; // an attribute, as [[maybe_unused]]
            continue;
        }
        if ((text == "__attribute__" || text == "alignas") && k + 1 < statement.size()
            && statement[k + 1].Text == "(") {
            k += 2; // an attribute with its arguments
            continue;
        }
        if (text == "<") {
            ++angles;
            continue;
        }
        if (text == ">" && angles > 0) {
            --angles;
            continue;
        }
        if (angles > 0) {
            continue;
        }
        if (text == "=" || text == "(" || text == "[" || text == "{" || text == ","
            || text == ";") {
            if (text == "(" && IsMacroName(name)) {
                return ""; // a macro's use, as TEST(Suite, Name)
            }
            if (text == "(") {
                isConstant = false; // a function returning a constant
            }
            break;
        }
        if (IsIdentifier(text)) {
            qualified = k > 0 && statement[k - 1].Text == "::";
            name = text;
        } else if (text != "::" && text != "*" && text != "&") {
            // "operator" and other tokens: nothing that this check looks at.
            if (name == "operator") {
                return "";
            }
        }
    }
    if (name.empty() || name == "operator" || qualified) {
        return "";
    }
    if (local || isStatic || isConstant) {
        return name;
    }
    return "";
}

TFound Scan(const std::vector<TToken> &tokens)
{
    TFound found;
    std::vector<EScope> scopes;
    std::vector<TToken> statement;
    auto atNamespaceScope = [&] {
        return std::all_of(scopes.begin(), scopes.end(), [](EScope s) {
            return s == EScope::Namespace || s == EScope::AnonymousNamespace;
        });
    };
    auto inAnonymous = [&] {
        return std::find(scopes.begin(), scopes.end(), EScope::AnonymousNamespace)
               != scopes.end();
    };
    auto record = [&](bool opensBody) {
        if (!atNamespaceScope() || statement.empty()) {
            return;
        }
        if (statement[0].Text == "using" && statement.size() >= 2
            && (statement[1].Text == "namespace" || statement[1].Text == "enum")) {
            std::string target;
            for (std::size_t k = 2; k < statement.size(); ++k) {
                target += statement[k].Text;
            }
            const bool literals =
                target == "std::literals" || target == "::std::literals"
                || (target.rfind("std::", 0) == 0 && target.size() > 9
                    && target.compare(target.size() - 9, 9, "_literals") == 0);
            if (statement[1].Text == "enum" || !literals) {
                found.UsingDirectives.push_back(
                    {statement[1].Text + " " + target, statement[0].Line});
            }
            return;
        }
        bool isType = false;
        std::string entity;
        const std::string name = DeclaredName(statement, inAnonymous(), opensBody, isType, entity);
        // A named namespace's functions are declared in headers (-Wmissing-declarations);
        // its types defined in a source are file-local all the same.
        if (!name.empty()) {
            found.Names.push_back({name, statement[0].Line, entity});
        }
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TToken &token = tokens[i];
        if (token.Text == "{") {
            record(true);
            EScope scope = EScope::Other;
            std::size_t at = statement.empty() ? 0 : SkipTemplateHead(statement);
            if (!statement.empty() && statement[0].Text == "inline") {
                at = 1;
            }
            if (at < statement.size() && statement[at].Text == "namespace") {
                scope = at + 1 == statement.size() ? EScope::AnonymousNamespace
                                                   : EScope::Namespace;
            } else if (statement.size() == 2 && statement[0].Text == "extern") {
                scope = EScope::Namespace; // extern "C" { ... }
            } else if (at < statement.size()
                       && (statement[at].Text == "class" || statement[at].Text == "struct"
                           || statement[at].Text == "union" || statement[at].Text == "enum")) {
                scope = EScope::Class;
            }
            scopes.push_back(scope);
            statement.clear();
            continue;
        }
        if (token.Text == "}") {
            if (!scopes.empty()) {
                const EScope closed = scopes.back();
                scopes.pop_back();
                // What follows a class body up to its ';' (declarators) is not a new
                // statement of its own.
                if (closed == EScope::Class) {
                    while (i + 1 < tokens.size() && tokens[i + 1].Text != ";") {
                        ++i;
                    }
                    ++i;
                }
            }
            statement.clear();
            continue;
        }
        if (token.Text == ";") {
            record(false);
            statement.clear();
            continue;
        }
        // Inside a function or an initialiser nothing is at file scope: skip to its end.
        statement.push_back(token);
        // Parentheses and brackets may hold braces of lambdas: take them whole.
        if (token.Text == "(" || token.Text == "[") {
            const std::string open = token.Text;
            const std::string close = open == "(" ? ")" : "]";
            int depth = 1;
            while (depth > 0 && ++i < tokens.size()) {
                if (tokens[i].Text == open) {
                    ++depth;
                } else if (tokens[i].Text == close) {
                    --depth;
                }
            }
            statement.push_back({close, tokens[std::min(i, tokens.size() - 1)].Line});
        }
    }
    return found;
}

std::string ReadFile(const std::filesystem::path &path, bool &ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: kelvara_check_file_scope <list file> [<source root>]\n";
        return 2;
    }
    const std::filesystem::path listPath = argv[1];
    std::ifstream list(listPath);
    if (!list) {
        std::cerr << listPath.string() << ": cannot be read\n";
        return 2;
    }
    const std::filesystem::path base = argc == 3 ? std::filesystem::path(argv[2])
                                                 : listPath.parent_path();
    std::map<std::string, std::vector<std::filesystem::path>> targets;
    std::vector<std::string> order;
    std::string current;
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) {
            continue;
        }
        if (line.rfind("target ", 0) == 0) {
            current = line.substr(7);
            order.push_back(current);
            continue;
        }
        std::filesystem::path source = line;
        if (source.is_relative()) {
            source = base / source;
        }
        targets[current].push_back(source.lexically_normal());
    }

    std::vector<std::string> violations;
    std::size_t sourceCount = 0;
    for (const std::string &target : order) {
        // name -> the first source that declares it, and what it stands for there
        std::map<std::string, std::pair<std::string, std::string>> declaredBy;
        for (const std::filesystem::path &source : targets[target]) {
            bool ok = false;
            const std::string text = ReadFile(source, ok);
            if (!ok) {
                violations.push_back(source.string() + ": cannot be read");
                continue;
            }
            ++sourceCount;
            const std::string shown = source.lexically_relative(base).string();
            std::vector<TToken> directives;
            const TFound found = Scan(Tokenize(text, directives));
            // The source's violations in the order of its lines.
            std::vector<std::pair<int, std::string>> own;
            for (const auto &[what, line] : found.UsingDirectives) {
                own.emplace_back(line,
                                 "file-scope \"using " + what
                                     + ";\" carries into the sources after it in " + target);
            }
            for (const auto &[macro, line] : MacrosLeftDefined(directives)) {
                own.emplace_back(line,
                                 "macro " + macro
                                     + " is not #undef'd and carries into the sources "
                                       "after it in "
                                     + target);
            }
            std::set<std::string> names;
            for (const auto &[name, line, entity] : found.Names) {
                if (!names.insert(name).second) {
                    continue; // overloads and redeclarations within one source
                }
                const auto [it, added] = declaredBy.emplace(name, std::make_pair(shown, entity));
                if (!added && !MayShareName(entity, it->second.second)) {
                    own.emplace_back(line,
                                     "file-scope name " + name + " is declared in "
                                         + it->second.first + " too, in " + target);
                }
            }
            std::stable_sort(own.begin(), own.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &[line, text] : own) {
                violations.push_back(shown + ":" + std::to_string(line) + ": " + text);
            }
        }
    }
    for (const std::string &violation : violations) {
        std::cout << violation << '\n';
    }
    if (!violations.empty()) {
        std::cout << "Violations of the grouped build's file-scope rule: " << violations.size()
                  << '\n';
        return 1;
    }
    std::cout << "The file-scope names of " << order.size() << " targets (" << sourceCount
              << " sources) are unique within each\n";
    return 0;
}
