#pragma once

class QObject;

// Declares a dock-bar action class Name, derived from Base, that is made with its owner alone
// and names itself (the name its class registers under).
#define KELVARA_DOCK_BAR_ACTION(Name, Base)                                                        \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(QObject *owner = nullptr);                                                   \
        const char *ClassName() const noexcept override { return #Name; }                          \
    }
