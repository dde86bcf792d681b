#pragma once

namespace kelvara {

// Ends the vector layer's background work: drains and joins the DFT planner, destroys every
// plan (also those that handles still hold; such a handle plans again on its next
// transform) and frees the transform library's own planning data. Call it after the last
// thread that transforms has ended: at the program's shut-down, and from the test programs
// that transform. Nothing happens when no plan was ever requested.
void FinalizeVectorLayer() noexcept;

} // namespace kelvara
