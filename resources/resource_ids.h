// Names of the installer's own resources (resources/installer.rc.in). Plain
// text so that code without <windows.h> can name them too.
#pragma once

namespace qvr::res {

// Application icon (RT_GROUP_ICON).
inline constexpr char kMainIcon[] = "MAINICON";
// Product logo, 112 x 110, 24-bit, stored packed (platform::kPackedBitmapType).
// Its bottom-left pixel holds the colour to draw transparent.
inline constexpr char kLogo[] = "LOGO";
// Browse-button glyph, 32 x 16: the normal image on the left, the disabled
// one on the right, 16 x 16 each, stored packed; transparent colour as the logo.
inline constexpr char kFolderGlyph[] = "FOLDERGLYPH";
inline constexpr int kFolderGlyphImages = 2;

// The payload: resource type "DATA", language 1033 (English, United States),
// each file stored LZMA-compressed (unpack/lzma_decode.h).
inline constexpr char kPayloadType[] = "DATA";
inline constexpr char kPayloadClient[] = "QVR";
inline constexpr char kPayloadReadme[] = "README";
inline constexpr unsigned short kPayloadLanguage = 1033;

}  // namespace qvr::res
