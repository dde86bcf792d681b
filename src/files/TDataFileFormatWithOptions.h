#pragma once

#include "files/FormatOptionViews.h"
#include "files/TCustomDataFileFormat.h"

namespace kelvara {

class TMemIniFile;

// A save format whose options are one TOptions record, kept in its ini section and shown in
// its options panel: LoadSaveOptions reads the section (when given) and shows the record in
// the panel; StoreSaveOptions takes the panel's choice (through Chosen) and writes the
// section (when given). Main thread.
template <class TOptions>
class TDataFileFormatWithOptions : public TCustomDataFileFormat
{
public:
    using TCustomDataFileFormat::TCustomDataFileFormat;

    void LoadSaveOptions(TMemIniFile *options) override
    {
        if (options != nullptr) {
            ReadOptions(*options, GetOptionsSection());
        }
        if (auto *view = OptionsViewOf<TOptions>(SaveOptionsFrame())) {
            view->ShowOptions(FOptions);
        }
    }
    void StoreSaveOptions(TMemIniFile *options) override
    {
        if (auto *view = OptionsViewOf<TOptions>(SaveOptionsFrame())) {
            FOptions = Chosen(view->ChosenOptions(FOptions));
        }
        if (options != nullptr) {
            WriteOptions(*options, GetOptionsSection());
        }
    }

protected:
    // FOptions from the section.
    virtual void ReadOptions(TMemIniFile &options, const WideString &section) = 0;
    // FOptions into the section.
    virtual void WriteOptions(TMemIniFile &options, const WideString &section) const = 0;
    // The panel's choice as the format keeps it; unchanged unless a format brings values into
    // its ranges.
    virtual TOptions Chosen(const TOptions &chosen) const { return chosen; }

    TOptions FOptions;
};

} // namespace kelvara
