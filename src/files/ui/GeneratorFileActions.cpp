/*
 * Connects the generator's file actions to the load and save dialogs. The base class holds the
 * common path: Execute checks that the action may run and calls the virtual Run, while
 * UpdateEnabled asks the virtual IsEnabledFor. The enabled state is worked out anew when the
 * generator changes, when its settings change and, for actions that follow the file record, when
 * that record reports a change. The concrete actions differ in caption, image, shortcut, the flags
 * handed to the dialogs and their enabling rule.
 */
#include "files/ui/GeneratorFileActions.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "common/TextTable.h"
#include "files/objects/TObjectFileInfo.h"
#include "files/ui/ObjectFileDialogs.h"
#include "generator/model/GeneratorFileRules.h"
#include "generator/model/TValidFGJXData.h"
#include "ui/base/QtTexts.h"

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_Load = 1048758;
constexpr std::uint32_t JXID_ReLoad = 1049003;
constexpr std::uint32_t JXID_Save = 1048759;
constexpr std::uint32_t JXID_SaveAs = 1049059;
constexpr std::uint32_t JXID_SaveAndEmail = 1049090;

void Present(TJXAction &action, std::uint32_t caption, const char16_t *suffix, std::int32_t image)
{
    action.setText(ToQString(UITexts.GetItem(caption) + suffix));
    action.SetImageIndex(image);
}

} // namespace

TCustomActionGeneratorLoadSave::TCustomActionGeneratorLoadSave(QObject *owner,
                                                               bool bAlwaysAskFileName)
    : TCustomActionGenerator(owner)
    , FAlwaysAskFileName(bAlwaysAskFileName)
{}

TCustomActionGeneratorLoadSave::~TCustomActionGeneratorLoadSave()
{
    // The file record can outlive this action, and its event would then call into a destroyed
    // object.
    Unsubscribe();
}

TObjectFileInfo *TCustomActionGeneratorLoadSave::FileInfo() const
{
    TObjectFileInfo *info = nullptr;
    if (FGenerator) {
        (void)TCustomObjectAttachment::TryGetFor(FGenerator.Get(), info);
    }
    return info;
}

void TCustomActionGeneratorLoadSave::Unsubscribe()
{
    // A record that has ended took the subscription with it.
    if (TObjectFileInfo *info = FSubscribed ? FileInfo() : nullptr) {
        info->ChangedEvent().Remove({this, &TCustomActionGeneratorLoadSave::FileInfoChanged});
    }
    // Cleared even if the record was gone, so that the next generator starts without a
    // subscription.
    FSubscribed = false;
}

void TCustomActionGeneratorLoadSave::SetGenerator(IFunctionGenerator *value)
{
    // Setting the same generator again must not add the handler a second time.
    if (value == FGenerator.Get()) {
        return;
    }
    // Has to come before the base class replaces FGenerator, because FileInfo finds the record
    // through the generator that is still set.
    Unsubscribe();
    TCustomActionGenerator::SetGenerator(value);
    // Only reload and save answer true here; the other actions do not depend on the record and
    // need no event.
    if (FGenerator && FollowsFileInfo()) {
        TCustomObjectAttachment::GetFor<TObjectFileInfo>(FGenerator.Get())
            ->ChangedEvent()
            .Add({this, &TCustomActionGeneratorLoadSave::FileInfoChanged});
        FSubscribed = true;
    }
    // Also reached with a nil generator, which disables the action.
    UpdateEnabled();
}

bool TCustomActionGeneratorLoadSave::GeneratorSettingsChanged(IFGSettings *, TSettingMask)
{
    // The kind of change is not looked at: each notification leads to a new check.
    UpdateEnabled();
    return true;
}

void TCustomActionGeneratorLoadSave::FileInfoChanged(TObject *)
{
    UpdateEnabled();
}

void TCustomActionGeneratorLoadSave::UpdateEnabled()
{
    // IsEnabledFor is asked only when there is a generator, so overrides can rely on the
    // reference.
    SetEnabled(FGenerator && IsEnabledFor(*FGenerator));
}

bool TCustomActionGeneratorLoadSave::Execute()
{
    if (!isEnabled() || !FGenerator || !Query<IIFFLoadSave>(FGenerator.Get())) {
        return false;
    }
    // The dialogs may end the window and this action; the generator stays for the call.
    const TComPtr<IFunctionGenerator> generator = FGenerator;
    Run(*generator);
    // True means that Run was called, not that a file was loaded or saved: the results of the
    // dialogs are dropped.
    return true;
}

bool TCustomActionGeneratorLoad::IsEnabledFor(IFunctionGenerator &generator)
{
    return CanLoadGenerator(&generator);
}

// The load dialog takes the flag inverted: load passes false and reload passes true.
void TCustomActionGeneratorLoad::Run(IFunctionGenerator &generator)
{
    (void)ExecuteLoadObjectDialog(&generator, !FAlwaysAskFileName);
}

TCustomActionGeneratorSave::TCustomActionGeneratorSave(QObject *owner,
                                                       bool bAlwaysAskFileName,
                                                       bool bEmailAfterSave)
    : TCustomActionGeneratorLoadSave(owner, bAlwaysAskFileName)
    , FEmailAfterSave(bEmailAfterSave)
{}

// Save as and save and e-mail keep this answer and are enabled for every generator; plain save
// overrides it.
bool TCustomActionGeneratorSave::IsEnabledFor(IFunctionGenerator &)
{
    return true;
}

// Unlike loading, the flag is passed on as it is: false for save, true for the two actions that
// ask for a name.
void TCustomActionGeneratorSave::Run(IFunctionGenerator &generator)
{
    (void)ExecuteSaveObjectDialog(&generator, FAlwaysAskFileName, FEmailAfterSave);
}

TActionGeneratorLoad::TActionGeneratorLoad(QObject *owner)
    : TCustomActionGeneratorLoad(owner, true)
{
    Present(*this, JXID_Load, u"", 15);
    ShortCut = ShortCutOf('O', scCtrl);
}

TActionGeneratorReLoad::TActionGeneratorReLoad(QObject *owner)
    : TCustomActionGeneratorLoad(owner, false)
{
    Present(*this, JXID_ReLoad, u"", 18);
}

bool TActionGeneratorReLoad::IsEnabledFor(IFunctionGenerator &generator)
{
    // Without a record the second answer is false, the same as for a record that cannot be loaded.
    const TObjectFileInfo *info = FileInfo();
    return GeneratorReloadEnabled(TCustomActionGeneratorLoad::IsEnabledFor(generator),
                                  info && info->CanLoad());
}

TActionGeneratorSave::TActionGeneratorSave(QObject *owner)
    : TCustomActionGeneratorSave(owner, false, false)
{
    Present(*this, JXID_Save, u"", 19);
    ShortCut = ShortCutOf('S', scCtrl);
}

bool TActionGeneratorSave::IsEnabledFor(IFunctionGenerator &)
{
    // Both answers are handed over, since CanSave alone would not tell a file that may not be
    // overwritten from having no file yet.
    const TObjectFileInfo *info = FileInfo();
    return GeneratorSaveEnabled(info && info->CanLoad(), info && info->CanSave());
}

TActionGeneratorSaveAs::TActionGeneratorSaveAs(QObject *owner)
    : TCustomActionGeneratorSave(owner, true, false)
{
    Present(*this, JXID_SaveAs, u"...", 20);
}

TActionGeneratorSaveAndEmail::TActionGeneratorSaveAndEmail(QObject *owner)
    : TCustomActionGeneratorSave(owner, true, true)
{
    Present(*this, JXID_SaveAndEmail, u"...", 21);
}

void RegisterGeneratorFileActions()
{
    // Each call appends the five entries again, so it should run only once.
    TGeneratorActionClassList &classes = GeneratorActionClasses();
    classes.push_back(GeneratorActionClassOf<TActionGeneratorLoad>("TActionGeneratorLoad"));
    classes.push_back(GeneratorActionClassOf<TActionGeneratorReLoad>("TActionGeneratorReLoad"));
    classes.push_back(GeneratorActionClassOf<TActionGeneratorSave>("TActionGeneratorSave"));
    classes.push_back(GeneratorActionClassOf<TActionGeneratorSaveAs>("TActionGeneratorSaveAs"));
    classes.push_back(
        GeneratorActionClassOf<TActionGeneratorSaveAndEmail>("TActionGeneratorSaveAndEmail"));
}

} // namespace kelvara
