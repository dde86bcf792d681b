// libFuzzer target for the reader of the desktop's user-dirs file: the input is the file's
// text. Any crash or sanitizer report is a finding, and so is
//  - a reader that raises (a damaged file must give a folder, never an error);
//  - a documents folder that is not absolute.
// Built and run by KELVARA_FUZZER=XdgUserDirsFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "common/XdgUserDirs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        const WideString folder = XdgDocumentsFolderFromText(text, u"/home/user");
        if (folder.empty() || folder.front() != u'/') {
            std::fprintf(stderr, "finding: a documents folder that is not absolute\n");
            std::abort();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "finding: the reader raised %s\n", e.what());
        std::abort();
    }
    return 0;
}
