#pragma once

#include "protocols/decoders/TCustomAnalyzerSink.h"
#include "ui/base/TOwnForm.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TSinkToolWindow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QWidget;

namespace kelvara {

class TActionImages;
class TJXAction;
class TPNGImageList;

// What the bus analysers' tool windows share: a form captioned with the analyser's name, of
// at least 340 x 240 pixels, with its icon and help context, holding a page control whose
// first sheet is the log: a toolbar (Clear, the analyser's own actions, AutoScroll, Save,
// always on top, help) over the read-only log in a fixed-pitch font, which follows the
// analyser's log as it grows, changes and is cleared. Main thread.
class TAnalyzerForm : public TOwnForm
{
public:
    ~TAnalyzerForm() override;

    TCustomAnalyzerSink &AnalyzerSink() const noexcept { return FAnalyzer; }
    QTabWidget &Pages() const noexcept { return *FPages; }
    QToolBar &ToolBar() const noexcept { return *FToolBar; }
    QPlainTextEdit &Memo() const noexcept { return *FMemo; }
    TJXAction &ClearAction() const noexcept { return *FClear; }
    TJXAction &AutoScrollAction() const noexcept { return *FAutoScroll; }
    TJXAction &SaveAction() const noexcept { return *FSave; }

    // The log's lines from `first` on replace those shown from there.
    void AppendLines(std::size_t first);
    // The `count` oldest lines went.
    void RemoveLines(std::size_t count);
    void ClearLines();
    void ScrollToEnd();

protected:
    // The "Save" text and the pictures of the help and save buttons, which the sheets of the
    // analysers' own show as well.
    static constexpr std::uint32_t TextSave = 0x1000B7;
    static constexpr std::int32_t PictureHelp = 11;
    static constexpr std::int32_t PictureSave = 15;

    TAnalyzerForm(TCustomAnalyzerSink &sink, std::int32_t helpContext, const char *iconPicture);

    // Adds the log sheet: Clear runs `clear`; `own` (actions and their pictures) stand
    // between Clear and AutoScroll.
    void BuildLogSheet(std::function<void()> clear,
                       std::initializer_list<std::pair<TJXAction *, std::int32_t>> own);
    // A toolbar set up as the log sheet's, on `parent`, showing `actions` with their pictures.
    QToolBar *NewToolBar(QWidget *parent,
                         std::initializer_list<std::pair<TJXAction *, std::int32_t>> actions);

private:
    void SaveLog();

    TCustomAnalyzerSink &FAnalyzer;
    QTabWidget *FPages;
    QToolBar *FToolBar = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    TPNGImageList *FToolImages = nullptr;
    TActionImages *FActionImages = nullptr;
    TJXAction *FClear = nullptr;
    TJXAction *FAutoScroll = nullptr;
    TJXAction *FSave = nullptr;
};

// The analyser's view of its window (TView, derived from TAnalyzerView): the form TForm
// (derived from TAnalyzerForm, made from the analyser), freed when the user closes it (which
// ends the analyser) or when the analyser lets go of it. Publishes the window's items on the
// analyser and shows the log as it changes. A class for one analyser adds the view's own
// calls.
template <class TView, class TForm>
class TAnalyzerWindowView : public TView, public ISerialAnalyzerLogObserver
{
public:
    template <class TSink>
    explicit TAnalyzerWindowView(TSink &sink)
        : FSink(sink)
        , FForm(new TForm(sink), sink.InterfaceItems(), [owner = &FSink] {
            owner->WindowDestroyed();
        })
    {
        FSink.Log().SetObserver(this);
    }

    ~TAnalyzerWindowView() override { FSink.Log().SetObserver(nullptr); }

    void SetCaption(const WideString &caption) override
    {
        WithForm([&](TForm &form) { form.setWindowTitle(ToQString(caption)); });
    }
    void Show() override
    {
        WithForm([](TForm &form) { form.show(); });
    }
    TRect Bounds() const override
    {
        if (!FForm) {
            return {};
        }
        const QRect r = FForm->geometry();
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }
    void SetBounds(const TRect &bounds) override
    {
        WithForm([&](TForm &form) {
            form.setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        });
    }
    bool AlwaysOnTop() const override { return FForm && FForm->AlwaysOnTop(); }
    void SetAlwaysOnTop(bool value) override
    {
        WithForm([=](TForm &form) { form.SetAlwaysOnTop(value); });
    }
    void ScrollToEnd() override
    {
        WithForm([](TForm &form) { form.ScrollToEnd(); });
    }
    void LinesAppended(std::size_t first) override
    {
        WithForm([=](TForm &form) { form.AppendLines(first); });
    }
    void LinesRemoved(std::size_t count) override
    {
        WithForm([=](TForm &form) { form.RemoveLines(count); });
    }
    void LinesCleared() override
    {
        WithForm([](TForm &form) { form.ClearLines(); });
    }

protected:
    // Runs call on the window while there is one.
    template <class Call>
    void WithForm(Call &&call) const
    {
        if (FForm) {
            call(*FForm);
        }
    }

private:
    TCustomAnalyzerSink &FSink;
    TSinkToolWindow<TForm> FForm;
};

} // namespace kelvara
