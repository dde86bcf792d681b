/*
 * Extends Qt's own file dialog with an image size list and an image look page, and carries file
 * type, size and look between the controls and the settings file. Callers add the file types and
 * name the graph before running Execute, which shows the dialog modally. The first show loads the
 * look and the stored size; an accepted dialog writes the choices back, and a cancelled one leaves
 * the stored type and size alone. Filters, image kinds and extensions are parallel lists with one
 * position per added type, so they must grow together. Positions are 1-based in the settings file
 * and in FileTypeIndex, 0-based in the lists.
 */
#include "ui/settings/ui/TGraphImageSaveDialog.h"

#include "common/AppIni.h"
#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/FileDialogColumns.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/settings/ui/TGraphAppearanceFrame.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace kelvara {

namespace {

constexpr std::u16string_view ImageSaveSection = u"ImageSave";
constexpr std::uint32_t CustomSizeTextID = 0x1001E5;
constexpr std::uint32_t SizeCaptionTextID = 0x100242;
constexpr std::uint32_t WidthTextID = 0x100240;
constexpr std::uint32_t HeightTextID = 0x100241;
constexpr int TopPanelHeight = 28;
constexpr int SpacerHeight = 8;

std::int32_t ClampSide(std::int32_t side)
{
    return std::clamp(side, ImageSideMin, ImageSideMax);
}

} // namespace

WideString ImageSizeText(TGraphImageSize size)
{
    // The longest possible text is two numbers of 11 characters, the three between them and the
    // terminator, 26 bytes in all, so the buffer cannot cut it off.
    char text[32];
    std::snprintf(text, sizeof text, "%4d x %4d", size.Width, size.Height);
    return AnsiToWide(text);
}

WideString FilterExtension(std::u16string_view filter)
{
    const std::size_t bar = filter.find(u'|');
    if (bar == std::u16string_view::npos) {
        return {};
    }
    // The search starts behind the bar, so a dot in the description is not mistaken for the
    // extension. "JPEG|*.jpg;*.jpeg" finds the dot of "*.jpg" and ends up as ".jpg".
    const std::size_t dot = filter.find(u'.', bar + 1);
    if (dot == std::u16string_view::npos || dot + 1 >= filter.size()) {
        return {};
    }
    std::u16string_view extension = filter.substr(dot);
    // Without a ";" find returns npos, and substr then keeps the whole rest.
    extension = extension.substr(0, extension.find(u';'));
    WideString result;
    for (const char16_t c : extension) {
        // Blanks are dropped, so "*.png ;*.bmp" gives ".png" without a trailing space.
        if (c != u' ') {
            result += c;
        }
    }
    return result;
}

TGraphImageSaveDialog::TGraphImageSaveDialog(QWidget *owner)
    : QFileDialog(owner),
      FIni(std::make_unique<TAppIniUse>())
{
    setObjectName(QStringLiteral("TGraphImageSaveDialog"));
    // The native dialog would have neither the grid layout the extension area is added to nor the
    // "fileNameEdit" box that TypeChanged looks up, so Qt's own dialog is required.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, false);
    KeepFileListColumnsWhole(*this);

    // The extension area at the right: the size list and its button above the image look.
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("ExtensionArea"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    auto *top = new QWidget(area);
    top->setFixedHeight(TopPanelHeight);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(4);
    FSizeCombo = new QComboBox(top);
    FSizeCombo->setObjectName(QStringLiteral("FSizeCombo"));
    FSizeCombo->setEditable(false);
    FSizeButton = new QPushButton(ToQString(UITexts.GetItem(CustomSizeTextID) + u"..."), top);
    FSizeButton->setObjectName(QStringLiteral("FSizeButton"));
    topLayout->addWidget(FSizeCombo, 1);
    topLayout->addWidget(FSizeButton);
    areaLayout->addWidget(top);
    FFrame = new TGraphImageAppearanceFrame(area);
    // The page holds a pointer into the settings file that FIni owns. Members are destroyed before
    // the base class deletes the child widgets, which is why the destructor deletes the page
    // itself.
    FFrame->IniFile = &FIni->Ini();
    areaLayout->addWidget(FFrame, 1);
    auto *spacer = new QWidget(area);
    spacer->setFixedHeight(SpacerHeight);
    areaLayout->addWidget(spacer);
    area->setFixedWidth(FFrame->Page()->width() + 2);
    // columnCount() is one past the last column, so the area becomes a new column at the right,
    // spanning all the rows the dialog has.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        grid->addWidget(area, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    connect(FSizeButton, &QPushButton::clicked, this, [this] { CustomSizeClick(); });
    connect(this, &QFileDialog::filterSelected, this, [this](const QString &filter) {
        TypeChanged(filter);
    });
}

TGraphImageSaveDialog::~TGraphImageSaveDialog()
{
    // The page goes before the settings file it reads.
    delete FFrame;
    FFrame = nullptr;
}

void TGraphImageSaveDialog::AddFileType(std::int32_t kind, std::u16string_view filter)
{
    const std::size_t bar = filter.find(u'|');
    // Only the text before the bar is shown as the filter; without a bar, substr takes all of it.
    // TypeChanged and FileTypeIndex find a type by this text, so two types with equal descriptions
    // would both resolve to the first.
    FFilters.append(ToQString(WideString(filter.substr(0, bar))));
    FGraphicsClassList.push_back(kind);
    FExtensions.push_back(FilterExtension(filter));
    if (FFilters.size() == 1) {
        const WideString &extension = FExtensions.front();
        // The suffix is handed over without its dot, ".png" as "png"; an empty extension has no
        // dot to cut off and is passed as it is.
        setDefaultSuffix(ToQString(extension.empty() ? extension : extension.substr(1)));
    }
    setNameFilters(FFilters);
    // The stored type, the first for one beyond those added.
    const std::int32_t stored = FIni->Ini().ReadInteger(ImageSaveSection, u"ImageFileType", 0);
    // This runs again after each added type, because the stored one may not be there yet. With 3
    // stored, the first two calls select type 1 and the third call selects type 3.
    const std::int32_t index = stored >= 1 && stored <= FFilters.size() ? stored : 1;
    selectNameFilter(FFilters.at(index - 1));
}

void TGraphImageSaveDialog::SetViewAndGraph(TDXView *view, std::int32_t graphIndex)
{
    FFrame->SetViewAndGraph(view, graphIndex);
}

void TGraphImageSaveDialog::SetImageSize(std::int32_t width, std::int32_t height)
{
    // Clamping comes before the comparison, so 5000 x 50 is treated as 2000 x 100 throughout.
    const TGraphImageSize size{ClampSide(width), ClampSide(height)};
    if (!Replace(FCustomSize, size)) {
        return;
    }
    for (int i = 0; i < static_cast<int>(std::size(ImageSizePresets)); ++i) {
        if (ImageSizePresets[i] == size) {
            FSizeCombo->setCurrentIndex(i);
            return;
        }
    }
    // The position behind the six presets, 6, belongs to the custom size. The first custom size
    // appends the entry and later ones only change its text, so the list does not grow beyond
    // seven. SelectedSize relies on the presets standing at the same positions as in
    // ImageSizePresets.
    const int custom = static_cast<int>(std::size(ImageSizePresets));
    if (FSizeCombo->count() <= custom) {
        FSizeCombo->addItem(ToQString(ImageSizeText(size)));
    } else {
        FSizeCombo->setItemText(custom, ToQString(ImageSizeText(size)));
    }
    FSizeCombo->setCurrentIndex(custom);
}

void TGraphImageSaveDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    // A window can get further show events, for instance when it is restored after being
    // minimized. Loading again would throw away the look and size chosen since.
    if (FShown) {
        return;
    }
    FShown = true;
    FFrame->Load(nullptr);
    FSizeCombo->clear();
    for (const TGraphImageSize &size : ImageSizePresets) {
        FSizeCombo->addItem(ToQString(ImageSizeText(size)));
    }
    // Going through SetImageSize clamps stored values and selects a preset or the custom entry.
    // With nothing stored, 800 x 600 selects the third preset. The list must be filled before this
    // call, as an index can only be selected once its entry exists.
    SetImageSize(FIni->Ini().ReadInteger(ImageSaveSection, u"ImageSizeX", 800),
                 FIni->Ini().ReadInteger(ImageSaveSection, u"ImageSizeY", 600));
}

void TGraphImageSaveDialog::CustomSizeClick()
{
    TEditFormDbl form;
    form.Caption = UITexts.GetItem(SizeCaptionTextID);
    form.SetLabelText(0, UITexts.GetItem(WidthTextID) + u":");
    form.SetLabelText(1, UITexts.GetItem(HeightTextID) + u":");
    // Before any size is set both sides are 0, which the form's own range would not accept; max
    // lifts them to 100.
    form.EditText = IntToStr(std::max(FCustomSize.Width, ImageSideMin));
    form.EditText2 = IntToStr(std::max(FCustomSize.Height, ImageSideMin));
    form.ValidateType = TValidateType::vtInteger;
    form.Min = ImageSideMin;
    form.Max = ImageSideMax;
    form.ValidateType2 = TValidateType::vtInteger;
    form.Min2 = ImageSideMin;
    form.Max2 = ImageSideMax;
    if (form.ShowModal() != mrOk) {
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Both texts must parse before either is used, so the size changes as a pair or not at all.
    if (TryStrToIntEx(form.EditText, width) && TryStrToIntEx(form.EditText2, height)) {
        SetImageSize(width, height);
    }
}

void TGraphImageSaveDialog::TypeChanged(const QString &filter)
{
    const int index = static_cast<int>(FFilters.indexOf(filter));
    if (index < 0) {
        return;
    }
    // The name typed so far takes the chosen type's extension, unless it names a folder.
    auto *nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr || nameBox->text().isEmpty()) {
        return;
    }
    const QString typed = nameBox->text();
    // A relative name is looked up in the folder the dialog currently shows.
    if (QFileInfo(directory(), typed).isDir()) {
        return;
    }
    // completeBaseName drops only the last suffix: "run.1.bmp" becomes "run.1.png" when the type
    // with ".png" is chosen.
    nameBox->setText(QFileInfo(typed).completeBaseName()
                     + ToQString(FExtensions[static_cast<std::size_t>(index)]));
}

bool TGraphImageSaveDialog::Execute()
{
    // Accepting without a selected file counts as cancelling, so callers can rely on a file name
    // after true.
    const bool accepted = ModalWindows().ShowModal(*this) == mrOk && !selectedFiles().isEmpty();
    if (!accepted) {
        return false;
    }
    TMemIniFile &ini = FIni->Ini();
    FFrame->Save(nullptr);
    ini.WriteInteger(ImageSaveSection, u"ImageFileType", FileTypeIndex());
    ini.WriteInteger(ImageSaveSection, u"ImageSizeX", SelectedImageWidth());
    ini.WriteInteger(ImageSaveSection, u"ImageSizeY", SelectedImageHeight());
    // The file is updated last, after the look, type and size have been put into it.
    ini.UpdateFile();
    return true;
}

std::int32_t TGraphImageSaveDialog::FileTypeIndex() const
{
    // indexOf gives -1 for an unknown filter, which the added 1 turns into 0.
    return static_cast<std::int32_t>(FFilters.indexOf(selectedNameFilter())) + 1;
}

WideString TGraphImageSaveDialog::FileName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? WideString() : FromQString(files.constFirst());
}

std::int32_t TGraphImageSaveDialog::SelectedGraphicClass() const
{
    const std::int32_t index = FileTypeIndex();
    // Position 0, no type chosen, fails the range check and yields -1; position 2 reads entry 1 of
    // the kinds.
    return index >= 1 && index <= static_cast<std::int32_t>(FGraphicsClassList.size())
               ? FGraphicsClassList[static_cast<std::size_t>(index - 1)]
               : -1;
}

TGraphImageSize TGraphImageSaveDialog::SelectedSize() const
{
    // The current position is read each time, so a preset picked in the list counts without a
    // handler for it. The custom entry, and a list with nothing selected, fall back to the size
    // set last.
    const int index = FSizeCombo->currentIndex();
    if (index >= 0 && index < static_cast<int>(std::size(ImageSizePresets))) {
        return ImageSizePresets[index];
    }
    return FCustomSize;
}

std::int32_t TGraphImageSaveDialog::SelectedImageWidth() const
{
    return SelectedSize().Width;
}

std::int32_t TGraphImageSaveDialog::SelectedImageHeight() const
{
    return SelectedSize().Height;
}

TDXGraph *TGraphImageSaveDialog::PreviewGraph() const
{
    return FFrame->PreviewGraph();
}

const TGraphSettings *TGraphImageSaveDialog::SelectedLooks() const
{
    return FFrame->CurrentGraphSettings();
}

} // namespace kelvara
