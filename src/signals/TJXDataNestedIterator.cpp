/*
 * Walks nested data with a stack of levels, FNestedInfo, in which each level keeps an index into
 * its array and the gain, offset and unit gathered from the root down to it. StepNested moves the
 * deepest index, lets DescendNested enter nested children until it reaches a leaf, and drops
 * levels that run out. Next and Prior share this code and differ in direction. Rewind, Wind and
 * SetData empty the stack, and a later step builds it again from FData.
 */
#include "signals/TJXDataNestedIterator.h"

namespace kelvara {
namespace {

bool Inside(const TDataNestedInteratorInfo &level)
{
    return level.nCurrentIndex >= 0 && level.nCurrentIndex < level.Array_->GetLength();
}

} // namespace

TJXDataNestedIterator::TJXDataNestedIterator(IJXData *data)
{
    SetData(data);
}

TJXDataNestedIterator::~TJXDataNestedIterator()
{
    ReleaseLevels();
}

TInt64DynArray TJXDataNestedIterator::GetCurrentIndices()
{
    TInt64DynArray indices;
    indices.reserve(FNestedInfo.size());
    for (const TDataNestedInteratorInfo &level : FNestedInfo) {
        indices.push_back(level.nCurrentIndex);
    }
    return indices;
}

void TJXDataNestedIterator::SetData(IJXData *value)
{
    FData = value;
    Rewind();
}

void TJXDataNestedIterator::Rewind()
{
    ReleaseLevels();
}

void TJXDataNestedIterator::Wind()
{
    ReleaseLevels();
    // Must follow ReleaseLevels, which sets istBeforeFirst.
    FState = istAfterLast;
}

void TJXDataNestedIterator::ReleaseLevels() noexcept
{
    // Root first, as the levels were entered.
    for (TDataNestedInteratorInfo &level : FNestedInfo) {
        level.pData = nullptr;
        level.Access = nullptr;
    }
    FCurrent = nullptr;
    FNestedInfo.clear();
    FState = istBeforeFirst;
}

void TJXDataNestedIterator::DescendNested(bool bForward)
{
    for (;;) {
        TComPtr<IJXData> element = FData;
        if (!FNestedInfo.empty()) {
            const TDataNestedInteratorInfo &parent = FNestedInfo.back();
            if (!Inside(parent)) {
                return;
            }
            element = parent.pData[parent.nCurrentIndex];
        }
        if (!IsNestedData(element.Get())) {
            return;
        }
        TComPtr<IJXData> plain;
        TComPtr<IJXDataScaled> scaled;
        TryGetUnscaledData(element.Get(), plain, scaled);
        TComPtr<IArrayNew> children = plain ? plain->GetArray() : nullptr;
        if (!children || children->GetElementType() != vtIJXData) {
            return;
        }
        TDataNestedInteratorInfo level;
        if (!FNestedInfo.empty()) {
            const TDataNestedInteratorInfo &parent = FNestedInfo.back();
            level.bScaled = parent.bScaled;
            level.rGain = parent.rGain;
            level.rOffset = parent.rOffset;
            level.Unit_ = parent.Unit_;
        }
        if (scaled) {
            level.bScaled = true;
            // The offset must be updated while rGain is still the outer gain. With outer gain 2
            // and offset 1, and inner gain 3 and offset 4, the result is 2 * (3x + 4) + 1, so
            // rOffset becomes 9 and rGain 6.
            level.rOffset += level.rGain * scaled->GetOffset();
            level.rGain *= scaled->GetGain();
            if (IsUnknownUnit(level.Unit_)) {
                level.Unit_ = scaled->GetUnit();
            }
        }
        const std::int32_t length = children->GetLength();
        // An empty array gets index 0, which Inside rejects, so the descent stops there in either
        // direction.
        level.nCurrentIndex = bForward || length == 0 ? 0 : length - 1;
        level.Access = children->GetAccessor();
        level.pData = static_cast<const TComPtr<IJXData> *>(level.Access->GetDataPointer());
        level.Array_ = std::move(children);
        FNestedInfo.push_back(std::move(level));
    }
}

bool TJXDataNestedIterator::StepNested(bool bForward)
{
    const std::int32_t d = bForward ? 1 : -1;
    if (FState == (bForward ? istBeforeFirst : istAfterLast)) {
        FState = istValid;
        // Data that is not nested is its own single leaf: the first step returns it, and the next
        // finds no levels and answers false.
        if (!IsNestedData(FData.Get())) {
            FCurrent = FData;
            return static_cast<bool>(FData);
        }
        DescendNested(bForward);
        if (FNestedInfo.empty()) {
            return false;
        }
        // Step back, so that the loop below finds the first leaf as it finds every other.
        FNestedInfo.back().nCurrentIndex -= d;
    } else if (FState != istValid) {
        return false;
    }
    // Going forward through {A, {B, C}}, the steps give A, B and C; the next one moves the inner
    // index to 2, drops that level, moves the root index to 2, drops the root and answers false.
    while (!FNestedInfo.empty()) {
        TDataNestedInteratorInfo &level = FNestedInfo.back();
        level.nCurrentIndex += d;
        if (Inside(level)) {
            DescendNested(bForward);
            // DescendNested may have grown the vector and moved its items, so back() is read
            // afresh. An empty level fails this test and is dropped, and the search goes on in its
            // parent.
            if (Inside(FNestedInfo.back())) {
                break;
            }
        }
        FNestedInfo.pop_back();
    }
    if (FNestedInfo.empty()) {
        return false;
    }
    const TDataNestedInteratorInfo &leafLevel = FNestedInfo.back();
    FCurrent = leafLevel.pData[leafLevel.nCurrentIndex];
    if (leafLevel.bScaled) {
        FCurrent = ScaleData(FCurrent.Get(), leafLevel.rGain, leafLevel.rOffset, leafLevel.Unit_);
    }
    return true;
}

} // namespace kelvara
