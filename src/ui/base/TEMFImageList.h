#pragma once

#include "ui/base/TJxImageList.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvara {

class TMemoryStream;

// An image list of vector pictures named by ResourceNames, one picture per name in order,
// rendered at the list's size and rendered again on every change of the names and of the
// size. Before each picture is drawn its document passes OnBeforeLoadEMF (DoBeforeLoadEMF
// for descendants), which may change its bytes in place (recolouring). The colour of each
// picture's top-left pixel becomes transparent, so pictures leave that pixel at the
// background. A missing name raises EResNotFound out of the reload. Main thread.
class TEMFImageList : public TJxImageList
{
public:
    using TBeforeLoadEMFEvent =
        std::function<void(TEMFImageList &sender, std::int32_t nIndex, TMemoryStream &emf)>;

    explicit TEMFImageList(QObject *owner = nullptr);

    const std::vector<std::string> &ResourceNames() const noexcept { return FResourceNames; }
    void SetResourceNames(std::vector<std::string> names);
    // The names joined by ";".
    std::string ResourceNamesText() const;
    void SetResourceNamesText(const std::string &text);

    // Renders picture nIndex again at the list's size; nothing outside the list.
    void Refresh(std::int32_t nIndex);

    TBeforeLoadEMFEvent OnBeforeLoadEMF;

protected:
    void ReloadImages() override;
    virtual void DoBeforeLoadEMF(std::int32_t nIndex, TMemoryStream &emf);

private:
    QImage RenderPicture(std::int32_t nIndex);

    std::vector<std::string> FResourceNames;
};

} // namespace kelvara
