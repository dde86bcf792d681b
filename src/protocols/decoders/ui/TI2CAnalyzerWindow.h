#pragma once

#include "protocols/decoders/ui/TAnalyzerForm.h"

#include <memory>
#include <vector>

class QTableWidget;

namespace kelvara {

class TI2CAnalyzerView;
class TJxActionAction;
class TSinkI2CAnalyzer;

// The I2C analyser's tool window: the analysers' log sheet (toolbar with Clear, SwapInputs,
// AutoScroll, Save, always on top and help over the read-only log) and the address-name
// sheet (toolbar with Add, Edit, Delete, Load and Save of address-name files and help over
// the list of addresses and their names). An address-name file dropped on the window is
// loaded. The analyser owns the window's view; the window shows the analyser's log and
// address names and hands the user's choices to them. Made by the factory that
// RegisterProtocolDecoderWindows installs. Main thread.
class TI2CAnalyzerWindow : public TAnalyzerForm
{
public:
    explicit TI2CAnalyzerWindow(TSinkI2CAnalyzer &sink);

    TSinkI2CAnalyzer &Sink() const noexcept { return FSink; }
    QToolBar &AddressToolBar() const noexcept { return *FAddressToolBar; }
    QTableWidget &AddressList() const noexcept { return *FList; }
    TJxActionAction &SwapInputsAction() const noexcept { return *FSwapInputs; }
    TJXAction &AddAction() const noexcept { return *FAdd; }
    TJXAction &EditAction() const noexcept { return *FEdit; }
    TJXAction &DeleteAction() const noexcept { return *FDelete; }
    TJXAction &LoadNamesAction() const noexcept { return *FLoadNames; }
    TJXAction &SaveNamesAction() const noexcept { return *FSaveNames; }

    // Refills the list from the analyser's address names, keeping the focused entry.
    void ShowAddressNames();
    // The first file whose extension is ".ini" (with this case) is loaded; the others are
    // ignored.
    void FilesDropped(const std::vector<WideString> &files);

private:
    void BuildAddressSheet();
    void AddAddress();
    void EditAddress();
    void DeleteAddress();
    void LoadAddressNamesDialog();
    void SaveAddressNames();
    void LoadAddressNames(const WideString &fileName);

    TSinkI2CAnalyzer &FSink;
    TJxActionAction *FSwapInputs = nullptr;
    QToolBar *FAddressToolBar = nullptr;
    QTableWidget *FList = nullptr;
    TJXAction *FAdd = nullptr;
    TJXAction *FEdit = nullptr;
    TJXAction *FDelete = nullptr;
    TJXAction *FLoadNames = nullptr;
    TJXAction *FSaveNames = nullptr;
};

// The window of an I2C analyser, shown by the analyser, with the view through which the
// analyser owns it.
std::unique_ptr<TI2CAnalyzerView> NewI2CAnalyzerWindow(TSinkI2CAnalyzer &sink);

} // namespace kelvara
