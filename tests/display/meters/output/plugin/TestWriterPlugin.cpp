// A writer plug-in for the tests: it logs every call and keeps the bytes it was handed.
// WriterTestReset clears the log and sets how many bytes GetDataPointer offers (0: the size
// asked for); WriterTestBytes answers the bytes of the last record.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string gLog;
std::vector<unsigned char> gBuffer;
std::uint32_t gCapacity = 0;

void Append(const char *format, std::int32_t source, double a, double b)
{
    char line[128];
    std::snprintf(line, sizeof line, format, static_cast<int>(source), a, b);
    gLog += line;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void *GetDataPointer(std::int32_t nSource, std::uint32_t *dwSize)
{
    Append("GetDataPointer(%d,%.0f)\n", nSource, *dwSize, 0);
    if (gCapacity != 0 && gCapacity < *dwSize) {
        *dwSize = gCapacity;
    }
    gBuffer.assign(*dwSize, 0);
    return gBuffer.data();
}

__attribute__((visibility("default"))) void DataReady(std::int32_t nSource, void *pBuf, std::uint32_t dwSize)
{
    Append("DataReady(%d,%.0f)\n", nSource, dwSize, pBuf == gBuffer.data() ? 1 : 0);
}

#ifndef KELVARA_WRITER_WITHOUT_NEWSETTING
__attribute__((visibility("default"))) void NewSetting(std::int32_t nSource, std::uint32_t dwSetting, double rValue)
{
    Append("NewSetting(%d,%.0f,%.17g)\n", nSource, dwSetting, rValue);
}
#endif

__attribute__((visibility("default"))) const char *WriterTestLog()
{
    return gLog.c_str();
}

__attribute__((visibility("default"))) void WriterTestReset(std::uint32_t capacity)
{
    gLog.clear();
    gCapacity = capacity;
}

__attribute__((visibility("default"))) const unsigned char *WriterTestBytes(std::uint32_t *size)
{
    *size = static_cast<std::uint32_t>(gBuffer.size());
    return gBuffer.data();
}
}
