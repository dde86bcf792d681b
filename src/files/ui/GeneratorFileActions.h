#pragma once

#include "generator/ui/GeneratorActions.h"

namespace kelvara {

class TObjectFileInfo;

// The file actions of the generator window: load (Ctrl+O), reload, save (Ctrl+S), save as
// and save and e-mail, over the object-file dialogs. Reload and save follow the generator's
// file record: reload is enabled once a file is recorded, save while the generator may be
// saved back there or no file is recorded yet. Main thread.
class TCustomActionGeneratorLoadSave : public TCustomActionGenerator
{
public:
    TCustomActionGeneratorLoadSave(QObject *owner, bool bAlwaysAskFileName);
    ~TCustomActionGeneratorLoadSave() override;
    const char *ClassName() const noexcept override { return "TCustomActionGeneratorLoadSave"; }

    void SetGenerator(IFunctionGenerator *value) override;
    bool GeneratorSettingsChanged(IFGSettings *settings, TSettingMask changes) override;
    bool Execute() override;

    const bool FAlwaysAskFileName;

protected:
    // Whether the action may run for its generator as it is now.
    virtual bool IsEnabledFor(IFunctionGenerator &generator) = 0;
    virtual void Run(IFunctionGenerator &generator) = 0;
    // Reload and save follow the generator's file record.
    virtual bool FollowsFileInfo() const noexcept { return false; }
    // The generator's file record; nil without a generator or once the record has ended.
    TObjectFileInfo *FileInfo() const;
    void UpdateEnabled();

private:
    void FileInfoChanged(TObject *sender);
    void Unsubscribe();
    bool FSubscribed = false;
};

class TCustomActionGeneratorLoad : public TCustomActionGeneratorLoadSave
{
public:
    using TCustomActionGeneratorLoadSave::TCustomActionGeneratorLoadSave;

protected:
    bool IsEnabledFor(IFunctionGenerator &generator) override;
    void Run(IFunctionGenerator &generator) override;
};

class TCustomActionGeneratorSave : public TCustomActionGeneratorLoadSave
{
public:
    TCustomActionGeneratorSave(QObject *owner, bool bAlwaysAskFileName, bool bEmailAfterSave);

    const bool FEmailAfterSave;

protected:
    bool IsEnabledFor(IFunctionGenerator &generator) override;
    void Run(IFunctionGenerator &generator) override;
};

class TActionGeneratorLoad final : public TCustomActionGeneratorLoad
{
public:
    explicit TActionGeneratorLoad(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorLoad"; }
};

class TActionGeneratorReLoad final : public TCustomActionGeneratorLoad
{
public:
    explicit TActionGeneratorReLoad(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorReLoad"; }

protected:
    bool IsEnabledFor(IFunctionGenerator &generator) override;
    bool FollowsFileInfo() const noexcept override { return true; }
};

class TActionGeneratorSave final : public TCustomActionGeneratorSave
{
public:
    explicit TActionGeneratorSave(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorSave"; }

protected:
    bool IsEnabledFor(IFunctionGenerator &generator) override;
    bool FollowsFileInfo() const noexcept override { return true; }
};

class TActionGeneratorSaveAs final : public TCustomActionGeneratorSave
{
public:
    explicit TActionGeneratorSaveAs(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorSaveAs"; }
};

class TActionGeneratorSaveAndEmail final : public TCustomActionGeneratorSave
{
public:
    explicit TActionGeneratorSaveAndEmail(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorSaveAndEmail"; }
};

// Appends the five file actions to the generator action classes (after those of the
// generator window itself): call after RegisterGeneratorUI.
void RegisterGeneratorFileActions();

} // namespace kelvara
