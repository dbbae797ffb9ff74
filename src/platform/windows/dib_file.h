// Device-independent bitmaps as the Windows clipboard holds them (CF_DIB, CF_DIBV5): a bitmap
// header, its masks and colour table, then the pixels, without the file header of a .bmp file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoralt {

/// The .bmp file of a clipboard DIB: a BITMAPFILEHEADER whose pixel offset points past the
/// bitmap header (12 bytes, or 40 and more), the three or four masks of BI_BITFIELDS or
/// BI_ALPHABITFIELDS where the header is too short to hold them (the 40-byte one), and the colour
/// table (1 << bits entries at 8 bits and fewer unless biClrUsed says fewer; biClrUsed entries
/// above 8 bits), then the DIB unchanged.
/// Nothing when the header's size is of no known kind or the header and tables run past the
/// data; the rest (depth, compression, size, rows) is the BMP decoder's to check.
std::optional<std::string> bitmap_file_of_dib(std::string_view dib);

}  // namespace zoralt
