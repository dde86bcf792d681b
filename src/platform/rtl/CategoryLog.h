#pragma once

#include <string_view>

namespace kelvara {

// The program's diagnostic log, switched on per category by the environment variable
// KELVARA_LOG: a list of category names separated by commas, blanks or semicolons, or "all"
// for every category. Each message is one line "[category] text" on the standard error
// stream; nothing is written for a category that is off, and everything is off when the
// variable is unset. Any thread may log; lines of different threads never mix.
//
// Categories in use: "startup" (start-up steps and shutdown), "devices" (devices opened and
// closing, generator state), "measure" (blocks reaching the setup), "commandline" (the
// command line after each hand-over), "graph" (lines shown and removed, the pixels of each
// line's colour), "tasks" (background tasks that failed), "diskwriter" (files made and
// closed, blocks left out, disconnections), "prompts" (questions asked with no one to answer).

// Whether messages of `category` are written. Cheap enough to ask before building a text.
bool LogEnabled(std::string_view category) noexcept;
// Writes `text` as one line of `category` when the category is on; line breaks inside the
// text become blanks.
void LogLine(std::string_view category, std::string_view text) noexcept;

// Replaces the categories taken from the environment (tests); `categories` has the form of
// KELVARA_LOG.
void SetLogCategories(std::string_view categories);
// Sends the lines to `sink` instead of the standard error stream (tests); nullptr restores
// the standard error stream.
using TLogSink = void (*)(std::string_view line);
void SetLogSink(TLogSink sink) noexcept;

} // namespace kelvara
