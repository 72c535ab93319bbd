#pragma once

// Window placements and column widths are kept in twips: 15 twips per pixel at 96 dpi.
namespace Twips {
constexpr int kPerPixel = 15;
constexpr int toPixels(int twips) { return twips / kPerPixel; }
constexpr int fromPixels(int pixels) { return pixels * kPerPixel; }
}
