#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// A table of rows and columns as a value collection fills it: column 0 holds the row
// captions with their pictures, the columns after it one sub-item each. Items and columns
// are addressed by position; sub-item 0 is the first column after the caption column.
// Window code implements it on a list control; tests record the calls. Main thread.
class IValueListView
{
public:
    virtual ~IValueListView() = default;

    // Items and columns go.
    virtual void Clear() = 0;
    // Attaches or drops the measurement pictures as the items' small pictures.
    virtual void SetMeasurementPictures(bool attached) = 0;
    virtual void AddColumn(const WideString &caption, bool rightAligned) = 0;
    virtual void SetColumnCaption(std::int32_t column, const WideString &caption) = 0;
    virtual void DeleteColumn(std::int32_t column) = 0;
    virtual void AddItem(const WideString &caption,
                         std::int32_t imageIndex,
                         const std::vector<WideString> &subItems) = 0;
    virtual void DeleteItem(std::int32_t item) = 0;
    virtual void AddSubItem(std::int32_t item, const WideString &text) = 0;
    virtual void SetSubItem(std::int32_t item, std::int32_t subItem, const WideString &text) = 0;
    virtual void DeleteSubItem(std::int32_t item, std::int32_t subItem) = 0;
    // Every column takes the width of its widest text.
    virtual void AutoSizeColumns() = 0;
};

} // namespace kelvara
