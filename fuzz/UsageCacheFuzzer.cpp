// libFuzzer target for the reader of the usage-statistics cache file: the input is the file's
// bytes. Any crash or sanitizer report is a finding, and so is
//  - lines that, written as the program writes the cache and read again, are not the same.
// Built and run by KELVARA_FUZZER=UsageCacheFuzzer scripts/fuzz-chunks, not part of the test
// run.
#include "common/UsageStatisticsCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::vector<WideString> lines = UsageCacheLinesFromBytes(bytes);
    if (UsageCacheLinesFromBytes(UsageCacheBytesFromLines(lines)) != lines) {
        std::fprintf(stderr, "finding: the lines do not read back as written\n");
        std::abort();
    }
    return 0;
}
