#pragma once

#include "tools/skin/Backdrop.h"

namespace norvik::skin {

// The small pictures the controls copy whole: title-bar buttons, check boxes, arrows, the browse
// button and the message box's parts; each at the scale given (2: the doubled skin).

enum class TitleBarGlyph { kClose, kMinimise };
enum class ButtonState { kNormal, kHover, kPressed };

// A 17 × 21 title-bar button: a glyph on the backdrop, or on a tile filling the picture.
Canvas MakeTitleBarButton(TitleBarGlyph glyph, const Backdrop& backdrop, Rgb glyphColour,
                          int scale);
// The same with a tile of the given colour behind the glyph (hover and pressed looks).
Canvas MakeTitleBarTile(TitleBarGlyph glyph, Rgb tile, Rgb glyphColour, int scale);
// A 14 × 14 check box on the options area.
Canvas MakeCheckBox(bool checked, bool hover, int scale);
// The 13 × 7 arrow beside "Custom": pointing down while the options are closed, up while open.
Canvas MakeCustomArrow(bool open, bool hover, int scale);
// The 26 × 26 browse button beside the folder box.
Canvas MakeBrowseButton(ButtonState state, int scale);
// The 100 × 32 message box button on the box's bottom band.
Canvas MakeMessageButton(ButtonState state, int scale);
// The 30 × 30 message box icon on white.
Canvas MakeMessageIcon(int scale);

}  // namespace norvik::skin
