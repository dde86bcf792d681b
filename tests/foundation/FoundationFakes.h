#pragma once

#include "foundation/TInterfacedHideObject.h"

#include <string>
#include <vector>

namespace kelvara::test {

// Counts the live instances of the test objects below; each test expects 0 at its end.
inline int gAlive = 0;

class IProbe : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7E570000-0000-0000-0000-000000000001}");
    virtual int Value() = 0;

protected:
    ~IProbe() = default;
};

// A hide object with one interface of its own; logs its destructor into *Log when set.
class TProbe : public TInterfaced<TInterfacedHideObject, IProbe>
{
public:
    KELVARA_CLASS_GUID("{7E570000-0000-0000-0000-0000000000AA}")

    explicit TProbe(IInterface *controller = nullptr, std::vector<std::string> *log = nullptr)
        : TInterfaced(controller)
        , Log(log)
    {
        ++gAlive;
    }
    ~TProbe() override
    {
        if (Log) {
            Log->push_back("destroyed");
        }
        --gAlive;
    }
    int Value() override { return 42; }

    std::vector<std::string> *Log;
};

} // namespace kelvara::test
