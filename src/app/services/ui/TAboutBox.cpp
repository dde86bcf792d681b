/*
 * Shows the about box: program and maker details beside a picture that dissolves into the next
 * one. FormCreate builds and places the controls once, and FormShow fills in the texts and starts
 * the picture show at the first show event. From then on two timers hand over to each other: one
 * picks the next picture, the other copies it column by column into the shown one, with
 * TAboutDissolve deciding which columns. Closing the box by any result goes through done, which
 * stops both timers.
 */
#include "app/services/ui/TAboutBox.h"

#include "app/services/ui/ServicePictures.h"
#include "common/SystemRoutines.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "platform/messages/TJxTimerOneShot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <array>

namespace kelvara {

namespace {

// Picture number n is entry n - 1. The array takes its size from FrameCount, so raising that
// without adding a name here still compiles and leaves a null pointer at the end.
constexpr std::array<const char *, TAboutDissolve::FrameCount> ImageNames = {
    "ABOUT_VELMOR", "ABOUT_SCOPE", "ABOUT_SPECTR", "ABOUT_VOLT", "ABOUT_TRANS", "ABOUT_FUNC"};

constexpr int ClientWidth = 692;
constexpr int ClientHeight = 395;
constexpr int Margin = 8;

QString Text(std::uint32_t id)
{
    return QString::fromStdU16String(UITexts.GetItem(id));
}

void MakeLinkLook(QLabel &label)
{
    QFont font = label.font();
    font.setUnderline(true);
    label.setFont(font);
    QPalette colours = label.palette();
    // A label draws its text in the WindowText colour, so that role is given the palette's link
    // colour.
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
    label.setPalette(colours);
    label.setCursor(Qt::PointingHandCursor);
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent, TMakerValues maker)
    : QDialog(parent)
    , FMaker(std::move(maker))
    , FNextImageTimer(std::make_unique<TJxTimerOneShot>())
    , FDissolveTimer(std::make_unique<TJxTimerOneShot>())
{
    setObjectName(QStringLiteral("About"));
    FNextImageTimer->SetInterval(TAboutDissolve::NextImageMs);
    FNextImageTimer->OnTimer = [this] { NextImageTimerTimer(); };
    FDissolveTimer->SetInterval(TAboutDissolve::PassMs);
    FDissolveTimer->OnTimer = [this] { DissolveTimerTimer(); };
    FormCreate();
}

TAboutBox::~TAboutBox()
{
    // Also covers a box destroyed without passing through done: the timer handlers hold `this` and
    // must not run any more.
    FormClose();
}

QImage TAboutBox::AboutPicture(std::int32_t number)
{
    // The result has the same size and a white ground whatever happens, even for an unknown number
    // or a picture that cannot be loaded. DissolveTimerTimer relies on the equal sizes to copy
    // column x onto column x.
    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (number < 1 || number > TAboutDissolve::FrameCount) {
        return picture;
    }
    const QImage drawn =
        ServicePicture(ImageNames[static_cast<std::size_t>(number - 1)], PictureHeight);
    if (!drawn.isNull()) {
        QPainter painter(&picture);
        // Drawn into the full rectangle, so a picture of other proportions is stretched.
        painter.drawImage(QRect(0, 0, PictureWidth, PictureHeight), drawn);
    }
    return picture;
}

void TAboutBox::FormCreate()
{
    QFont windowFont = font();
    windowFont.setFamily(QString::fromStdString(UIFontName));
    const QScreen *screen = this->screen();
    // Without a screen 96 pixels per inch are assumed, which gives 9 points.
    windowFont.setPointSize(
        AboutFontSize(screen ? static_cast<std::int32_t>(screen->logicalDotsPerInchY()) : 96));
    setFont(windowFont);
    setFixedSize(ClientWidth, ClientHeight);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The frame ends at 8 + 344 = 352 and the button starts at 395 - 27 - 8 = 360, which leaves
    // one margin between them.
    Bevel1->setGeometry(Margin, Margin, ClientWidth - 2 * Margin, ClientHeight - 51);

    OKButton = new QPushButton(Text(0x10001C), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setGeometry((ClientWidth - 118) / 2, ClientHeight - 27 - Margin, 118, 27);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    const int pictureLeft = Bevel1->x() + Margin;
    const int pictureTop = Bevel1->y() + Margin;
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setGeometry(pictureLeft, pictureTop, PictureWidth, PictureHeight);

    const int left = pictureLeft + PictureWidth + Margin;
    const int width = Bevel1->x() + Bevel1->width() - left - Margin;
    int top = pictureTop;
    // Stacks the controls of the right column: each call puts its control `gap` below the previous
    // one and moves `top` to its lower edge, so the order of the calls is the order on screen. The
    // height is the size hint at this moment; texts set later in FormShow do not move anything.
    const auto place = [&](QWidget &control, int gap) {
        control.setGeometry(left, top + gap, width, control.sizeHint().height());
        top = control.y() + control.height();
    };
    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = windowFont;
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setText(Text(0x100002));
    place(*ProductName, 0);

    editVersion = new QLineEdit(this);
    editVersion->setObjectName(QStringLiteral("editVersion"));
    editVersion->setReadOnly(true);
    editVersion->setFrame(false);
    QPalette face = editVersion->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    editVersion->setPalette(face);
    place(*editVersion, 1);

    NoticeLabel = new QLabel(this);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    NoticeLabel->setText(Text(0x100005));
    // A wrapped text's height depends on the width it gets, so this label is measured with
    // heightForWidth instead of going through `place`.
    NoticeLabel->setGeometry(left, top + 1, width, NoticeLabel->heightForWidth(width));
    top = NoticeLabel->y() + NoticeLabel->height();

    CompanyName = new QLabel(this);
    CompanyName->setObjectName(QStringLiteral("CompanyName"));
    place(*CompanyName, 1);
    Comments = new QLabel(this);
    Comments->setObjectName(QStringLiteral("Comments"));
    place(*Comments, 1);
    WebSite = new QLabel(this);
    WebSite->setObjectName(QStringLiteral("WebSite"));
    MakeLinkLook(*WebSite);
    // QLabel has no clicked signal, so mouse releases are caught in eventFilter.
    WebSite->installEventFilter(this);
    place(*WebSite, 1);
    Email = new QLabel(this);
    Email->setObjectName(QStringLiteral("Email"));
    MakeLinkLook(*Email);
    Email->installEventFilter(this);
    place(*Email, 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int memoTop = top + 2;
    // The memo takes what is left down to 18 pixels below the picture. Taller controls above
    // shrink it, to a height of 0 at worst.
    Memo1->setGeometry(
        left, memoTop, width, std::max(0, pictureTop + PictureHeight + 18 - memoTop));
    OKButton->setFocus();
}

void TAboutBox::FormShow()
{
    // Starts from a fresh state: picture 1 is shown whole, with no dissolve running, and the first
    // change comes after NextImageMs.
    FDissolve = TAboutDissolve();
    FShown = AboutPicture(FDissolve.ActiveImage());
    ShowPicture();
    FNextImageTimer->SetEnabled(true);

    setWindowTitle(Text(0x100001));
    ProductName->setText(Text(0x100002));
    editVersion->setText(Text(0x100004) + QLatin1Char(' ')
                         + QString::fromStdU16String(GetFileVersionText()));
    NoticeLabel->setFont(font());
    CompanyName->setText(Text(0x100000));
    Comments->clear();
    OKButton->setText(Text(0x10001C));
    // An address the build did not give leaves its line out.
    WebSite->setText(QString::fromStdU16String(FMaker.WebAddress));
    WebSite->setToolTip(Text(0x100006));
    // Hiding a line leaves its place empty, since the positions were fixed in FormCreate.
    WebSite->setVisible(!FMaker.WebAddress.empty());
    Email->setText(QString::fromStdU16String(FMaker.EmailAddress));
    Email->setToolTip(Text(0x100007));
    Email->setVisible(!FMaker.EmailAddress.empty());
    Memo1->clear();
    for (const WideString &line : FMaker.PostalLines) {
        Memo1->appendPlainText(QString::fromStdU16String(line));
    }
    Memo1->setVisible(!FMaker.PostalLines.empty());
}

void TAboutBox::FormClose() noexcept
{
    // Can run twice, from done and then from the destructor; disabling the timers again changes
    // nothing.
    FNextImageTimer->SetEnabled(false);
    FDissolveTimer->SetEnabled(false);
}

void TAboutBox::NextImageTimerTimer()
{
    // FLogoImage is the picture to come. FShown keeps the old one until the passes have
    // overwritten it.
    FLogoImage = AboutPicture(FDissolve.BeginNextImage());
    FDissolveTimer->SetEnabled(true);
}

void TAboutBox::DissolveTimerTimer()
{
    const std::vector<std::int32_t> columns = FDissolve.NextPass(FShown.width());
    {
        // The inner block ends the painter before ShowPicture reads FShown; an image should not be
        // converted while it is still being painted on.
        QPainter painter(&FShown);
        for (const std::int32_t x : columns) {
            painter.drawImage(
                QRect(x, 0, 1, FShown.height()), FLogoImage, QRect(x, 0, 1, FLogoImage.height()));
        }
    }
    ShowPicture();
    // Ten passes 50 ms apart take about half a second. Only after the last one does the 2000 ms
    // wait for the next picture begin, so a new picture cannot start in the middle of a dissolve.
    if (FDissolve.DissolveComplete()) {
        FNextImageTimer->SetEnabled(true);
    } else {
        FDissolveTimer->SetEnabled(true);
    }
}

void TAboutBox::ShowPicture()
{
    ProgramIcon->setPixmap(QPixmap::fromImage(FShown));
}

void TAboutBox::OKButtonClick()
{
    // The dissolve is ended first; accept then leads to done, which stops the other timer too.
    FDissolveTimer->SetEnabled(false);
    FDissolve.StopDissolve();
    accept();
}

void TAboutBox::WebSiteClick()
{
    // The address is read back from the label, so what opens is exactly what is displayed.
    const WideString address = WebSite->text().toStdU16String();
    if (!address.empty()) {
        OpenLink(address);
    }
}

void TAboutBox::EmailClick()
{
    const WideString address = Email->text().toStdU16String();
    if (!address.empty()) {
        OpenLink(u"mailto:" + address);
    }
}

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the box was hidden, and must not reset the
    // texts and the picture show.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TAboutBox::done(int result)
{
    // QDialog sends accept, reject and the window's close button through done, so this one place
    // stops the timers before the box is hidden.
    FormClose();
    QDialog::done(result);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events. A
    // handled click returns true and goes no further; everything else is left to QDialog.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == WebSite) {
            WebSiteClick();
            return true;
        }
        if (watched == Email) {
            EmailClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelvara
