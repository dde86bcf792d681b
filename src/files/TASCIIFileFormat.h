#pragma once

#include "files/ASCIIData.h"
#include "files/TDataFileFormatWithOptions.h"

namespace kelvara {

// The CSV panel's extra: the base column's caption names a frequency for spectra.
class TCSVOptionsView : public TFormatOptionsView<TCSVOptions>
{
public:
    virtual void ShowSpectrumBase(bool spectrum) = 0;
};

// The options of section "CSV files": seven keys, names matched in any letter case, unknown
// names giving the first entry, precision 1..15, digits 0..15.
TCSVOptions ReadCSVOptions(TMemIniFile &options, std::u16string_view section);
void WriteCSVOptions(TMemIniFile &options, std::u16string_view section, const TCSVOptions &values);

// The "CSV files" format (*.csv, file type 4): 1 to 32 sources of equal timing as one text
// table (WriteCSVHeader, WriteCSVRows). Without options the defaults apply, the decimal
// separator included ("."), whatever the user's locale. Main thread.
class TASCIIFileFormat : public TDataFileFormatWithOptions<TCSVOptions>
{
public:
    TASCIIFileFormat();

    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) override;
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        TMemIniFile *options) override;
    void InitSaveOptionsFrame(const std::vector<TComPtr<IInterface>> &objects) override;

private:
    void ReadOptions(TMemIniFile &options, const WideString &section) override;
    void WriteOptions(TMemIniFile &options, const WideString &section) const override;
    TCSVOptions Chosen(const TCSVOptions &chosen) const override;
};

} // namespace kelvara
