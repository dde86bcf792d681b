/*
 * Checks that three control types declare their painting opaque, with no background drawn by the
 * system, and that ordinary widgets can be placed in them.
 */
#include "platform/gui/TNoFlicker.h"

#include "platform/gui/TPaintedControl.h"

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

TEST(TNoFlickerTest, ControlsNeverHaveTheirBackgroundErasedAndTakeChildren)
{
    TNoFlicker control;
    TNoFlickerPanel panel;
    TPaintedControl painted;
    for (QWidget *widget : {static_cast<QWidget *>(&control),
                            static_cast<QWidget *>(&panel),
                            static_cast<QWidget *>(&painted)}) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_TRUE(widget->testAttribute(Qt::WA_OpaquePaintEvent));
        EXPECT_TRUE(widget->testAttribute(Qt::WA_NoSystemBackground));
        // Owned by its parent, which deletes it, so the test need not.
        auto *child = new QWidget(widget);
        EXPECT_EQ(child->parentWidget(), widget);
    }
}

} // namespace
} // namespace kelvara
