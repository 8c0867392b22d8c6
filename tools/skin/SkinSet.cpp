/*
 * Builds the whole SkinSet at one scale by emplacing each resource id's picture into the bitmaps
 * map, then draws the window icon. The large pictures are added first. The window-button and title
 * helpers then read the full window background back from the set to cut backdrops for the pictures
 * that sit on it. The helpers group the ids by where the pictures appear: title bar buttons,
 * option controls, message box parts and product titles.
 */
#include "tools/skin/SkinSet.h"

#include "tools/skin/ControlPictures.h"
#include "tools/skin/HeroPictures.h"
#include "tools/skin/TitlePictures.h"

namespace norvik::skin {
namespace {

// The plain buttons 140 and 144 sit on the page colour, and the tiles 142, 143, 146 and 147 carry
// their own fill colours. Buttons 148 and 149 are drawn on the background cut at (600, 0) and
// (580, 0), where the finished page pastes them.
void AddWindowButtons(SkinSet& skin, int scale) {
    const Backdrop page = SolidBackdrop(landing::kPage);
    const Canvas& finished = skin.Bitmap(185);
    skin.bitmaps.emplace(140,
                         MakeTitleBarButton(TitleBarGlyph::kClose, page, brand::kGlyphGrey, scale));
    skin.bitmaps.emplace(142, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRedDark,
                                               brand::kMarkWhite, scale));
    skin.bitmaps.emplace(
        143, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRed, brand::kMarkWhite, scale));
    skin.bitmaps.emplace(
        144, MakeTitleBarButton(TitleBarGlyph::kMinimise, page, brand::kGlyphGrey, scale));
    skin.bitmaps.emplace(146, MakeTitleBarTile(TitleBarGlyph::kMinimise, brand::kTileLightDark,
                                               brand::kIndigoDark, scale));
    skin.bitmaps.emplace(147, MakeTitleBarTile(TitleBarGlyph::kMinimise, brand::kTileLight,
                                               brand::kIndigoDark, scale));
    skin.bitmaps.emplace(148,
                         MakeTitleBarButton(TitleBarGlyph::kClose, CutBackdrop(finished, 600, 0),
                                            brand::kGlyphOnDark, scale));
    skin.bitmaps.emplace(149,
                         MakeTitleBarButton(TitleBarGlyph::kMinimise, CutBackdrop(finished, 580, 0),
                                            brand::kGlyphOnDark, scale));
}

void AddOptionPictures(SkinSet& skin, int scale) {
    skin.bitmaps.emplace(157, MakeCheckBox(false, false, scale));
    skin.bitmaps.emplace(158, MakeCheckBox(false, true, scale));
    skin.bitmaps.emplace(159, MakeCheckBox(true, false, scale));
    skin.bitmaps.emplace(160, MakeCheckBox(true, true, scale));
    skin.bitmaps.emplace(165, MakeCustomArrow(false, false, scale));
    skin.bitmaps.emplace(166, MakeCustomArrow(false, true, scale));
    skin.bitmaps.emplace(167, MakeCustomArrow(true, false, scale));
    skin.bitmaps.emplace(168, MakeCustomArrow(true, true, scale));
    skin.bitmaps.emplace(169, MakeBrowseButton(ButtonState::kPressed, scale));
    skin.bitmaps.emplace(170, MakeBrowseButton(ButtonState::kHover, scale));
    skin.bitmaps.emplace(171, MakeBrowseButton(ButtonState::kNormal, scale));
}

// Close button 179 sits on the title band colour. Tiles 178 and 180 repeat the arguments of 143
// and 142 under their own ids.
void AddMessageBoxPictures(SkinSet& skin, int scale) {
    const Backdrop band = SolidBackdrop(landing::kMessageTitleBand);
    skin.bitmaps.emplace(174, MakeMessageButton(ButtonState::kHover, scale));
    skin.bitmaps.emplace(175, MakeMessageIcon(scale));
    skin.bitmaps.emplace(176, MakeMessageButton(ButtonState::kNormal, scale));
    skin.bitmaps.emplace(177, MakeMessageButton(ButtonState::kPressed, scale));
    skin.bitmaps.emplace(
        178, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRed, brand::kMarkWhite, scale));
    skin.bitmaps.emplace(
        179, MakeTitleBarButton(TitleBarGlyph::kClose, band, brand::kGlyphOnDark, scale));
    skin.bitmaps.emplace(180, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRedDark,
                                               brand::kMarkWhite, scale));
}

// Each TitleLook is {width, dark, x64}. Light titles sit on the page colour, and dark ones sit on
// the background cut at (13, 10), the spot where the finished page pastes 139.
void AddTitleImages(SkinSet& skin, int scale) {
    const Backdrop page = SolidBackdrop(landing::kPage);
    const Canvas& finished = skin.Bitmap(185);
    skin.bitmaps.emplace(138, MakeTitleImage(TitleLook{206, false, false}, page, scale));
    skin.bitmaps.emplace(
        139, MakeTitleImage(TitleLook{206, true, false}, CutBackdrop(finished, 13, 10), scale));
    skin.bitmaps.emplace(187, MakeTitleImage(TitleLook{180, false, true}, page, scale));
    skin.bitmaps.emplace(
        188, MakeTitleImage(TitleLook{229, true, true}, CutBackdrop(finished, 13, 10), scale));
}

}  // namespace

SkinSet DrawSkin(int scale) {
    SkinSet skin;
    skin.bitmaps.emplace(132, MakeLogoPicture(scale));
    skin.bitmaps.emplace(133, MakeFinishedPicture(scale));
    skin.bitmaps.emplace(182, MakeRetryPicture(scale));
    skin.bitmaps.emplace(183, MakeRingPicture(scale));
    // 185 must be in the set before AddWindowButtons and AddTitleImages run, because both read it
    // through Bitmap, whose map::at throws for a missing id.
    skin.bitmaps.emplace(185, MakeFullWindowBackground(scale));
    skin.bitmaps.emplace(190, MakeStartPicture(scale));
    AddWindowButtons(skin, scale);
    AddOptionPictures(skin, scale);
    AddMessageBoxPictures(skin, scale);
    AddTitleImages(skin, scale);
    skin.icon = MakeWindowIcon();
    return skin;
}

}  // namespace norvik::skin
