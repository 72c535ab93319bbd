// The scaling a desktop hands its programs through the environment.
#pragma once

#include <QtGlobal>

// Each variable through which a desktop scales the windows of a Qt program or its fonts.
inline constexpr const char* kDesktopScalingVariables[] = {
    "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_DEVICE_PIXEL_RATIO", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_DPI_ADJUSTMENT_POLICY",
    "QT_FONT_DPI"};

// Drops them from this process's environment before its application object starts, and so
// from the environment of every process it starts: their screens (offscreen, or an X display
// of the tests' own) are of 96 dpi, and their windows and fonts come out at factor 1.
inline void DropDesktopScaling()
{
    for (const char* name : kDesktopScalingVariables)
        qunsetenv(name);
}
