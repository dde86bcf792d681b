/*
 * Converts the cached lines to and from bytes and moves those bytes to and from disk. Reading
 * checks the kind and size of the file before loading it, then picks the decoder by the byte-order
 * mark and splits the text into lines. Writing encodes in one fixed format and goes through a
 * neighbouring temporary file. File problems end in a log line and an empty or unchanged result
 * instead of an error for the caller.
 */
#include "common/UsageStatisticsCache.h"

#include "platform/rtl/CategoryLog.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvara {

namespace {

constexpr char16_t Replacement = 0xFFFD;

bool StartsWith(std::string_view bytes, std::string_view prefix) noexcept
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// UTF-16 of either byte order; a final odd byte and unpaired surrogates become U+FFFD.
WideString Utf16ToWide(std::string_view bytes, bool bigEndian)
{
    WideString text;
    text.reserve(bytes.size() / 2 + 1);
    // Joins the two bytes at offset i: 41 00 gives 0x0041 in little-endian order and 0x4100 in
    // big-endian order. The caller must keep i + 1 inside the bytes.
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    // Counts whole units only; 5 bytes give 2 units, and the odd byte is handled after the loop.
    const std::size_t count = bytes.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = unit(2 * i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < count) {
                const char16_t next = unit(2 * (i + 1));
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    text += c;
                    text += next;
                    // Skips the low surrogate just appended; without this the next round would add
                    // a replacement for it.
                    ++i;
                    continue;
                }
            }
            // Only the high surrogate is replaced. The unit after it is not consumed and gets its
            // own turn, so an ordinary character there survives.
            text += Replacement;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            text += Replacement;
        } else {
            text += c;
        }
    }
    if (bytes.size() % 2 != 0) {
        text += Replacement;
    }
    return text;
}

std::filesystem::path CachePathOf(const WideString &fileName)
{
    return std::filesystem::path(WideToUtf8(fileName));
}

void Log(const std::string &text) noexcept
{
    LogLine("statistics", text);
}

} // namespace

std::vector<WideString> UsageCacheLinesFromBytes(std::string_view bytes)
{
    WideString text;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        text = Utf8ToWide(bytes.substr(3));
    } else if (StartsWith(bytes, "\xFF\xFE")) {
        text = Utf16ToWide(bytes.substr(2), false);
    } else if (StartsWith(bytes, "\xFE\xFF")) {
        text = Utf16ToWide(bytes.substr(2), true);
    } else {
        text = AnsiToWide(bytes);
    }
    std::vector<WideString> lines;
    std::size_t start = 0;
    // Text that ends with a line feed leaves start at text.size(), so no empty last line is added.
    // Empty lines in between are kept: "a\n\nb" gives "a", "" and "b".
    while (start < text.size()) {
        const std::size_t end = text.find(u'\n', start);
        if (end == WideString::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::size_t lineEnd = end;
        // The test against start keeps an empty line from looking at the character before it,
        // which belongs to the previous line or, at the start of the text, does not exist.
        if (lineEnd > start && text[lineEnd - 1] == u'\r') {
            --lineEnd;
        }
        lines.emplace_back(text.substr(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

std::string UsageCacheBytesFromLines(const std::vector<WideString> &lines)
{
    std::string bytes = "\xEF\xBB\xBF";
    for (const WideString &line : lines) {
        std::string encoded = WideToUtf8(line);
        for (char &c : encoded) {
            // Works on encoded bytes because in UTF-8 the byte 0x0A occurs only as the line feed
            // itself, never inside a longer sequence.
            if (c == '\n') {
                c = ' ';
            }
        }
        bytes += encoded;
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<WideString> ReadUsageCacheFile(const WideString &fileName)
{
    const std::filesystem::path path = CachePathOf(fileName);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return {};
    }
    if (!std::filesystem::is_regular_file(status)) {
        Log("the usage cache " + path.string() + " is not a file; it is ignored");
        return {};
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        Log("the usage cache " + path.string() + " cannot be read: " + error.message());
        return {};
    }
    // Checked before reading, so an oversized file never gets loaded into memory.
    if (size > static_cast<std::uintmax_t>(UsageCacheSizeLimit)) {
        Log("the usage cache " + path.string() + " is larger than "
            + std::to_string(UsageCacheSizeLimit) + " bytes; it is not read");
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open sets the fail state without end-of-file and is reported here; an empty file
    // that opened gives no lines and no log entry.
    if (!in && !in.eof()) {
        Log("the usage cache " + path.string() + " cannot be read");
        return {};
    }
    return UsageCacheLinesFromBytes(bytes);
}

void WriteUsageCacheFile(const WideString &fileName, const std::vector<WideString> &lines)
{
    const std::filesystem::path path = CachePathOf(fileName);
    std::error_code error;
    if (lines.empty()) {
        // A missing file is the normal case here and logs nothing; a folder of that name is left
        // alone.
        if (std::filesystem::is_regular_file(path, error)) {
            std::filesystem::remove(path, error);
            if (error) {
                Log("the usage cache " + path.string()
                    + " cannot be deleted: " + error.message());
            }
        }
        return;
    }
    std::filesystem::path temporary = path;
    // The suffix keeps the temporary file in the same folder, so the rename below stays within one
    // directory and can replace the old file in a single step.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string bytes = UsageCacheBytesFromLines(lines);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may reach the disk only on closing, so the stream is closed before its
        // state is tested; a full disk can show up just here.
        out.close();
        if (!out) {
            Log("the usage cache " + temporary.string() + " cannot be written");
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    // Until this succeeds the previous cache file is untouched, so a failed write or rename keeps
    // the old lines.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        Log("the usage cache " + path.string() + " cannot be replaced: " + error.message());
        std::filesystem::remove(temporary, error);
    }
}

} // namespace kelvara
