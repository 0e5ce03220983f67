#pragma once

#include <QImage>
#include <QRgb>

#include <string>
#include <utility>
#include <vector>

namespace sc::test {

// A legend entry: the character that stands for one RGB colour.
using PixelLegend = std::vector<std::pair<char, QRgb>>;

// The pixels of `area` (the whole image by default) as text, one character per pixel and one
// line per row, each line ending in '\n'. Colours missing from the legend show as '?'. Only
// the RGB bits are compared. A failing comparison of two such pictures shows where they
// differ at a glance.
std::string PixelArt(const QImage &image, const PixelLegend &legend, QRect area = {});

} // namespace sc::test
