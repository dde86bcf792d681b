/*
 * Gives the shared device loading page the values for generators and adds a red warning below the
 * shared controls; loading and saving stay with the base class.
 */
#include "ui/settings/ui/TGeneratorLoadingFrame.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvara {

namespace {

// Unlike the defaults of the struct, "Start after load" begins at dlsLoadState instead of
// dlsNever. The chunk type has four characters, so the trailing space belongs to it.
constexpr TDeviceLoadingKind GeneratorKind{TDeviceKind::dkGenerator,
                                           u"Generator",
                                           TFourChars::FromText("AWG "),
                                           false,
                                           TDeviceLoadStart::dlsLoadState,
                                           "TGeneratorLoadingFrame",
                                           /*HelpContext=*/893};

} // namespace

TGeneratorLoadingFrame::TGeneratorLoadingFrame(QWidget *owner)
    : TDeviceLoadingFrame(owner, GeneratorKind)
{
    lblWarning = new QLabel(ToQString(UITexts.GetItem(0x1002D7)) + QStringLiteral(": ") +
                                ToQString(UITexts.GetItem(0x1002EF)),
                            Page());
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    lblWarning->setStyleSheet(QStringLiteral("color: red;"));
    ContentLayout().addWidget(lblWarning);
    // The stretch comes last and takes the spare height, which keeps the warning directly under
    // the controls.
    ContentLayout().addStretch(1);
}

} // namespace kelvara
