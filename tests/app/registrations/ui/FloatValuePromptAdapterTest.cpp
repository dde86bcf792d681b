/*
 * Checks that loading a gain/offset block with a force output asks for a mass and takes the answer
 * as the gain. The fixture saves one such block to a stream in memory, and each load reads that
 * same chunk into a new block. Scripted dialogs answer in place of the user.
 */
#include "app/registrations/ui/FloatValuePromptAdapter.h"

#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/workers/TIOGainOffset2.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TEditForm.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// A gain/offset block of a force setup (output in newton, gain 3) saved and loaded again.
class FloatValuePromptAdapterTest : public ::testing::Test
{
protected:
    FloatValuePromptAdapterTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        test::FillTextTablesFromCatalogue();
        // Comes before the first GlobalUnitText call below, which looks up the unit for the
        // output.
        InitUnitTexts();
        RegisterRangeVariantType();
        TIOGainOffset2 *saved = Make();
        // The gain of 3 is what the tests expect back whenever no mass is entered.
        saved->SetGain(3);
        saved->GetOutputObj(0)->SetUnit(GlobalUnitText(0x100125));
        Chunk = IFF->Root();
        bool parent = true;
        (void)saved->SaveToIFFStream(IFF, Chunk, parent, 0);
    }
    ~FloatValuePromptAdapterTest() override
    {
        // The installed prompt outlives a test, so it is removed here; otherwise a test that
        // expects no prompt could still be asked.
        InstallFloatValuePrompt(false);
        Blocks.clear();
        IFF->Free();
        DoneUnitTexts();
    }
    // Blocks holds a reference to each new block, so the plain pointer stays valid until the
    // destructor clears the list.
    TIOGainOffset2 *Make()
    {
        TIOGainOffset2 *block = CreateObject<TIOGainOffset2>();
        Blocks.emplace_back(static_cast<IMIMO *>(block));
        return block;
    }
    // The LoadSaveAskMass flag permits the question, but it is only asked when a prompt is
    // installed as well.
    TIOGainOffset2 *Load()
    {
        TIOGainOffset2 *block = Make();
        (void)block->LoadFromIFFStream(IFF, Chunk, LoadSaveAskMass);
        return block;
    }

    testing::TScriptedDialogs Dialogs;
    // Declared before IFF, which takes its address in the constructor's initialiser.
    TMemoryStream Stream;
    TIFFStream *IFF;
    PChunkItem Chunk = nullptr;
    std::vector<TComPtr<IMIMO>> Blocks;
};

TEST_F(FloatValuePromptAdapterTest, LoadingAsksForTheMassOnce)
{
    InstallFloatValuePrompt(true);
    std::vector<WideString> captions;
    Dialogs.OnEditForm = [&captions](TEditForm &form) {
        captions.push_back(form.Caption);
        form.EditText = u"2.5";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    // The typed 2.5 replaces the stored gain of 3.
    EXPECT_EQ(Load()->GetGain(), 2.5);
    // A single caption in the list shows that the form came up once for the load.
    EXPECT_EQ(captions, (std::vector<WideString>{u"Enter mass [kg]"}));

    // Cancelled: the gain stays as loaded.
    Dialogs.OnEditForm = [](TEditForm &) { return mrCancel; };
    EXPECT_EQ(Load()->GetGain(), 3);
}

TEST_F(FloatValuePromptAdapterTest, WithoutAPromptTheGainStays)
{
    // Runs only if a form is opened, so being called at all is the failure.
    Dialogs.OnEditForm = [](TEditForm &) {
        ADD_FAILURE() << "asked without a prompt";
        return mrCancel;
    };
    EXPECT_EQ(Load()->GetGain(), 3);
}

} // namespace
} // namespace kelvara
