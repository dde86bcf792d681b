#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/TViewGraphArea.h"
#include "app/mainwindow/logic/MainWindowSettings.h"
#include "common/AppIni.h"
#include "display/graph/TAlignContainer.h"
#include "display/graph/TDXView.h"
#include "display/graph/TSplitter.h"
#include "display/lines/GraphOptions.h"
#include "platform/gui/SystemColors.h"
#include "ui/base/THidePanel.h"
#include "ui/settings/SettingsReaders.h"

#include <QFrame>

namespace kelvara {

namespace {

constexpr std::int32_t SidePanelCollapsedSize = 10;
constexpr std::int32_t GraphAreaHelpContext = 42;
constexpr std::int32_t ObjectTreeHelpContext = 40;

} // namespace

void TKLVMainForm::CreateClientLayout()
{
    // 12. A client panel below the window's top area: the side panel at the left, a splitter
    // right of it and the graph window filling the rest.
    auto *client = new TAlignContainer(this);
    client->setObjectName(QStringLiteral("FClientPanel"));
    client->DisableAlign();
    setCentralWidget(client);

    FHidePanel = new THidePanel(client);
    FHidePanel->setObjectName(QStringLiteral("FHidePanel"));
    SetControlAlign(*FHidePanel, TAlign::alLeft);
    // The width the user left the panel at, kept in the settings file.
    std::int32_t panelWidth = 0;
    {
        const TAppIniUse use;
        panelWidth = use.Ini().ReadInteger(ApplicationGeneralSection, ObjectTreeWidthKey, 0);
    }
    FHidePanel->resize(ObjectTreePanelWidth(panelWidth, width()), client->height());
    FHidePanel->SetMinimizedSize(SidePanelCollapsedSize);
    FHidePanel->SetBarPosition(TBarPosition::bpRightOrBottom);
    const TShowObjectTree show = ReadShowObjectTree();
    FHidePanel->SetMinimized(show == TShowObjectTree::sotNeverSetFileOverrides
                             || show == TShowObjectTree::sotNever);
    const auto panelChanged = [this, client](THidePanel &) {
        client->Realign();
        ObjectTreePanelChanged();
    };
    FHidePanel->OnMinimize = panelChanged;
    FHidePanel->OnMaximize = panelChanged;

    auto *topLine = new QFrame(client);
    topLine->setObjectName(QStringLiteral("FTopLine"));
    topLine->setFrameShape(QFrame::HLine);
    topLine->setFrameShadow(QFrame::Sunken);
    topLine->setFixedHeight(1);
    SetControlAlign(*topLine, TAlign::alTop);

    auto *splitter = new TSplitter(client);
    splitter->setObjectName(QStringLiteral("FSplitter"));
    splitter->SetColor(clBtnFace);
    SetControlAlign(*splitter, TAlign::alLeft);
    splitter->move(FHidePanel->width() + 1, 0);

    // The graph options of the settings file hold for every graph made from now on.
    LoadGraphOptions();
    FView = new TDXView(client);
    FView->setObjectName(QStringLiteral("FView"));
    FView->setProperty("helpContext", GraphAreaHelpContext);
    SetControlAlign(*FView, TAlign::alClient);
    FViewGraphArea = std::make_unique<TViewGraphArea>(*FView);
    FDesktopGraphArea = FViewGraphArea.get();

    // 13. The object tree fills the side panel; captions are not edited and double clicks
    // run commands instead of expanding nodes.
    FSignalTree = new TVTObjectTree(FHidePanel);
    FSignalTree->setObjectName(QStringLiteral("FSignalTree"));
    FSignalTree->SetEditable(false);
    FSignalTree->SetToggleOnDblClick(false);
    FSignalTree->setProperty("helpContext", ObjectTreeHelpContext);
    FHidePanel->PlaceChildren();

    client->EnableAlign();
    ObjectTreePanelChanged();
}

} // namespace kelvara
