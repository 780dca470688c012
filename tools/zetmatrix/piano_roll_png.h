// A picture drawn as SVG, rendered to PNG in memory at one pixel per SVG unit, so that the PNG is
// exactly as wide and high as the SVG says.
#pragma once

#include <string>

#include "piano_roll_svg.h"

namespace zet_tool {

// The PNG file's bytes. ToolError naming `target` when the picture is larger than an image holds
// (32767 pixels either way; told before anything is rendered) or cannot be rendered.
std::string renderPng(const RollPicture& picture, const std::string& target);

}  // namespace zet_tool
