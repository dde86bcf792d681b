#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "ui/base/TOwnForm.h"

#include <QVBoxLayout>

namespace kelvara {

void TDXGraph::MoveTo(QWidget *newParent)
{
    auto *parent = dynamic_cast<TAlignContainer *>(parentWidget());
    if (parent == nullptr || FView == nullptr || !FView->isAncestorOf(this)) {
        return;
    }
    std::vector<QWidget *> controls = parent->LayoutChildren();
    if (controls.size() != 3) {
        return;
    }
    if (newParent != nullptr) {
        MoveControl(*this, newParent);
        SetControlAlign(*this, TAlign::alClient);
    } else {
        setParent(nullptr);
    }
    QWidget *sibling = nullptr;
    bool splitterFreed = false;
    for (QWidget *control : controls) {
        if (control == this) {
            continue;
        }
        if (!splitterFreed && dynamic_cast<TSplitter *>(control) != nullptr) {
            delete control;
            splitterFreed = true;
        } else if (sibling == nullptr) {
            sibling = control;
        }
    }
    if (sibling != nullptr) {
        if (parent == FView) {
            SetControlAlign(*sibling, TAlign::alClient);
            FView->Realign();
        } else {
            auto *outer = static_cast<TAlignContainer *>(parent->parentWidget());
            SetControlAlign(*sibling, TAlign::alNone);
            sibling->setGeometry(parent->geometry());
            SetControlAlign(*sibling, ControlAlign(*parent));
            MoveControl(*sibling, outer);
            delete parent;
            outer->Realign();
            if (auto *container = dynamic_cast<TAlignContainer *>(sibling)) {
                container->Realign();
            }
        }
    }
    TDXView *view = FView;
    if (newParent == nullptr && !FDestroying) {
        delete this;
    }
    view->GraphParentChanged();
}

void TDXGraph::MoveToOwnForm(const TRect *bounds)
{
    auto *form = new TOwnForm();
    form->setWindowTitle(windowTitle());
    if (bounds != nullptr) {
        form->setGeometry(bounds->Left, bounds->Top, bounds->Width(), bounds->Height());
    }
    if (parentWidget() != nullptr) {
        MoveTo(form);
    } else {
        SetControlAlign(*this, TAlign::alClient);
        setParent(form);
    }
    if (parentWidget() != form) {
        // The graph could not leave its window: the form stays unused.
        delete form;
        return;
    }
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    setVisible(true);
    FOwnForm = form;
    form->show();
}

bool TDXGraph::IsDrawRectInUpdateRegion() const
{
    const TRect pending = PendingUpdateRect();
    if (pending.Width() <= 0 || pending.Height() <= 0) {
        return false;
    }
    return FDrawRect.Left >= pending.Left && FDrawRect.Top >= pending.Top
           && FDrawRect.Right <= pending.Right && FDrawRect.Bottom <= pending.Bottom;
}

} // namespace kelvara
