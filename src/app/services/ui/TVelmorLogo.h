#pragma once

#include "platform/rtl/WideString.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace kelvara {

// The maker's logo on the main toolbar: drawn at (2, 3) in the largest of the logo heights
// (16 to 48) that fits the control's height less 4, nothing below 16; a click opens the
// maker's web site. The control asks for the logo's width + 4 as its minimum width. Owned
// by its parent; main thread.
class TVelmorLogo : public QWidget
{
public:
    // Draws the picture of a height; the program's loader renders "QOR_VELMORLOGO" + height.
    // A null image shows no logo.
    using TPictureLoader = std::function<QImage(std::int32_t height)>;

    // `webSite` is the page a click opens and the address the hint names; empty leaves
    // both out.
    explicit TVelmorLogo(QWidget *parent = nullptr,
                         WideString webSite = {},
                         TPictureLoader loader = {});

    std::int32_t LogoHeight() const noexcept { return FLogoHeight; }
    std::int32_t LogoWidth() const noexcept { return FLogoWidth; }
    bool HasLogo() const noexcept { return !FLogo.isNull(); }

    // Asks for a drawn height; see LogoHeightFor.
    void RequestLogoHeight(std::int32_t requested);
    // The hint names `address` in place of the web site.
    void SetHintAddress(const WideString &address);

    // After the drawn size has changed (and with it the minimum width).
    std::function<void(TVelmorLogo &sender)> OnLogoChanged;

    // The program's loader.
    static QImage LoadLogoPicture(std::int32_t height);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WideString FWebSite;
    TPictureLoader FLoader;
    QImage FLogo;
    std::int32_t FLogoHeight = 0;
    std::int32_t FLogoWidth = 0;
};

} // namespace kelvara
