#pragma once
// Dialog units: the layout unit of the dialog templates. A horizontal unit is
// a quarter of the dialog font's average character width, a vertical unit an
// eighth of its character height, so a layout scales with the font.
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace ravelin {

// The average character width and the character height of `metrics`, in
// pixels: the base from which dialog units are scaled.
QSize DialogBaseUnits(const QFontMetrics& metrics);

// The pixel rectangle of a control placed at (x, y) with size w x h, all in
// dialog units. Each edge is converted on its own and rounded to the nearest
// pixel, so neighbouring controls that share an edge in dialog units share it
// in pixels too.
QRect DialogUnitRect(const QFontMetrics& metrics, int x, int y, int w, int h);

// The pixel size of a w x h dialog-unit area (e.g. a dialog's client area).
QSize DialogUnitSize(const QFontMetrics& metrics, int w, int h);

}  // namespace ravelin
