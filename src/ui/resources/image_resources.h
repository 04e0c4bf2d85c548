#pragma once
// The program's images, addressed by number as its resources: the button
// faces 130, 132, 135, 138 and the pressed face 139 (80 x 80), the log view's
// logo 134 (85 x 50), the About picture 133 (130 x 98) and the program icon
// 107 (48, 32, 24 and 16 pixels).
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace ravelin {

inline constexpr int kImageConfiguration = 130;
inline constexpr int kImageManualUpload = 132;
inline constexpr int kImageFieldSelection = 135;
inline constexpr int kImageTagNames = 138;
inline constexpr int kImagePressed = 139;
inline constexpr int kImageLogo = 134;
inline constexpr int kImageAbout = 133;
inline constexpr int kImageProgramIcon = 107;

// Image `number` rendered at its nominal size; a null pixmap for an unknown
// number.
QPixmap LoadImageResource(int number);
// Image `number` rendered at `size`.
QPixmap LoadImageResource(int number, QSize size);

// The program icon with its four sizes.
QIcon LoadProgramIcon();

}  // namespace ravelin
