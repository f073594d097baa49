#pragma once

#include <cstdint>

#include "app/forms/ToolIcons.h"

// The tool bar's pictures are drawn when the program is built (tools/toolicons), into a source of the
// build tree that defines ToolIconPixels.
constexpr int kToolIconSize = 24;

// The picture of `glyph`, with the green light when `lit`: kToolIconSize rows of kToolIconSize pixels,
// each a premultiplied ARGB value as QImage::Format_ARGB32_Premultiplied holds it. Constant data that
// lasts as long as the program.
const std::uint32_t* ToolIconPixels(TToolGlyph glyph, bool lit);
