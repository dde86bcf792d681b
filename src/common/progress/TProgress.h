#pragma once

#include "common/progress/IProgress.h"
#include "foundation/TOwnInterfacedObject.h"

#include <vector>

namespace kelvara {

// The progress object (see IProgress). Made by CreateObject<TProgress>() and held through
// IProgress references; it ends when the last reference goes: it leaves its parent first,
// then fires OnDestroy. A new progress has Min 0, Max 1, Position 0, StepSize 1 and
// ParentStepSize 0. One thread.
class TProgress : public TInterfaced<TOwnInterfacedObject, IProgress>
{
public:
    TProgress();
    ~TProgress() override;

    void StepIt() override;
    void StepBy(double delta) override;
    TComPtr<IProgress> GetParent() override;
    void SetParent(IProgress *parent) override;
    WideString GetCaption() override;
    void SetCaption(const WideString &caption) override;
    double GetMin() override { return FMin; }
    void SetMin(double value) override;
    double GetMax() override { return FMax; }
    void SetMax(double value) override;
    double GetPosition() override { return FPosition; }
    void SetPosition(double value) override;
    double GetStepSize() override { return FStepSize; }
    void SetStepSize(double value) override;
    double GetParentStepSize() override { return FParentStepSize; }
    void SetParentStepSize(double value) override;
    TComPtr<IProgress> GetChildProgressItems(std::int32_t index) override;
    std::int32_t GetChildProgressCount() override;

    void RegisterOnCaptionChanged(const TINotifyEvent &handler) override;
    void UnregisterOnCaptionChanged(const TINotifyEvent &handler) override;
    void RegisterOnMinChanged(const TINotifyEvent &handler) override;
    void UnregisterOnMinChanged(const TINotifyEvent &handler) override;
    void RegisterOnMaxChanged(const TINotifyEvent &handler) override;
    void UnregisterOnMaxChanged(const TINotifyEvent &handler) override;
    void RegisterOnPositionChanged(const TINotifyEvent &handler) override;
    void UnregisterOnPositionChanged(const TINotifyEvent &handler) override;
    void RegisterOnStepSizeChanged(const TINotifyEvent &handler) override;
    void UnregisterOnStepSizeChanged(const TINotifyEvent &handler) override;
    void RegisterOnParentStepSizeChanged(const TINotifyEvent &handler) override;
    void UnregisterOnParentStepSizeChanged(const TINotifyEvent &handler) override;
    void RegisterOnAddChildProgress(const TINotifyInterfaceListEvent &handler) override;
    void UnregisterOnAddChildProgress(const TINotifyInterfaceListEvent &handler) override;
    void RegisterOnExtractChildProgress(const TINotifyInterfaceListEvent &handler) override;
    void UnregisterOnExtractChildProgress(const TINotifyInterfaceListEvent &handler) override;
    void RegisterOnDestroy(const TINotifyEvent &handler) override;
    void UnregisterOnDestroy(const TINotifyEvent &handler) override;

    void AddChildProgress(IProgress *child) override;
    void ExtractChildProgress(IProgress *child) override;

protected:
    void BeforeDestruction() noexcept override;

private:
    // Registered handlers in registration order, each at most once.
    template <class Handler>
    class THandlerList
    {
    public:
        void Register(const Handler &handler);
        void Unregister(const Handler &handler);
        // Calls the handlers registered at the start that are still registered when
        // their turn comes, so a handler may unregister others.
        template <class... Args>
        void Fire(Args... args) const;

    private:
        std::vector<Handler> FHandlers;
    };

    IInterface *Sender() noexcept { return static_cast<IProgress *>(this); }
    void ChangeValue(double &field, double value, const THandlerList<TINotifyEvent> &list);

    // The children in the order they came, not counted: a child leaves by itself before
    // it ends.
    std::vector<IProgress *> FChildProgressList;
    // Set by the first child; GetChildProgressItems tells a progress that never had one.
    bool FHadChild = false;
    TComPtr<IProgress> FParent;
    WideString FCaption;
    double FMin = 0;
    double FMax = 1;
    double FPosition = 0;
    double FStepSize = 1;
    double FParentStepSize = 0;
    THandlerList<TINotifyEvent> FOnCaptionChangedList;
    THandlerList<TINotifyEvent> FOnMinChangedList;
    THandlerList<TINotifyEvent> FOnMaxChangedList;
    THandlerList<TINotifyEvent> FOnPositionChangedList;
    THandlerList<TINotifyEvent> FOnStepSizeChangedList;
    THandlerList<TINotifyEvent> FOnParentStepSizeChangedList;
    THandlerList<TINotifyInterfaceListEvent> FOnAddChildProgressList;
    THandlerList<TINotifyInterfaceListEvent> FOnExtractChildProgressList;
    THandlerList<TINotifyEvent> FOnDestroyList;
};

} // namespace kelvara
