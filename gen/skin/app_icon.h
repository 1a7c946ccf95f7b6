// The application icon for desktop menus and launchers, drawn at each size the desktop asks for.
#pragma once

#include <cairo.h>

#include <string>

// The square sizes in pixels a desktop's icon theme looks for.
constexpr int kAppIconSizesPx[] = {48, 64, 128, 256, 512};

// Draws the icon onto a transparent square canvas of sizePx pixels.
void PaintAppIcon(cairo_t* cr, int sizePx);

// Writes OUT/icons/plektoravx-SIZE.png (RGBA) for every size above.
bool GenerateAppIcons(const std::string& outDir);
