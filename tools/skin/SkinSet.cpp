#include "tools/skin/SkinSet.h"

#include "tools/skin/ControlPictures.h"
#include "tools/skin/HeroPictures.h"
#include "tools/skin/TitlePictures.h"

namespace norvik::skin {
namespace {

void AddWindowButtons(SkinSet& skin) {
    const Backdrop page = SolidBackdrop(landing::kPage);
    const Canvas& finished = skin.Bitmap(185);
    skin.bitmaps.emplace(140, MakeTitleBarButton(TitleBarGlyph::kClose, page, brand::kGlyphGrey));
    skin.bitmaps.emplace(
        142, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRedDark, brand::kMarkWhite));
    skin.bitmaps.emplace(
        143, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRed, brand::kMarkWhite));
    skin.bitmaps.emplace(144,
                         MakeTitleBarButton(TitleBarGlyph::kMinimise, page, brand::kGlyphGrey));
    skin.bitmaps.emplace(
        146, MakeTitleBarTile(TitleBarGlyph::kMinimise, brand::kTileLightDark, brand::kIndigoDark));
    skin.bitmaps.emplace(
        147, MakeTitleBarTile(TitleBarGlyph::kMinimise, brand::kTileLight, brand::kIndigoDark));
    skin.bitmaps.emplace(148,
                         MakeTitleBarButton(TitleBarGlyph::kClose, CutBackdrop(finished, 600, 0),
                                            brand::kGlyphOnDark));
    skin.bitmaps.emplace(149,
                         MakeTitleBarButton(TitleBarGlyph::kMinimise, CutBackdrop(finished, 580, 0),
                                            brand::kGlyphOnDark));
}

void AddOptionPictures(SkinSet& skin) {
    skin.bitmaps.emplace(157, MakeCheckBox(false, false));
    skin.bitmaps.emplace(158, MakeCheckBox(false, true));
    skin.bitmaps.emplace(159, MakeCheckBox(true, false));
    skin.bitmaps.emplace(160, MakeCheckBox(true, true));
    skin.bitmaps.emplace(165, MakeCustomArrow(false, false));
    skin.bitmaps.emplace(166, MakeCustomArrow(false, true));
    skin.bitmaps.emplace(167, MakeCustomArrow(true, false));
    skin.bitmaps.emplace(168, MakeCustomArrow(true, true));
    skin.bitmaps.emplace(169, MakeBrowseButton(ButtonState::kPressed));
    skin.bitmaps.emplace(170, MakeBrowseButton(ButtonState::kHover));
    skin.bitmaps.emplace(171, MakeBrowseButton(ButtonState::kNormal));
}

void AddMessageBoxPictures(SkinSet& skin) {
    const Backdrop band = SolidBackdrop(landing::kMessageTitleBand);
    skin.bitmaps.emplace(174, MakeMessageButton(ButtonState::kHover));
    skin.bitmaps.emplace(175, MakeMessageIcon());
    skin.bitmaps.emplace(176, MakeMessageButton(ButtonState::kNormal));
    skin.bitmaps.emplace(177, MakeMessageButton(ButtonState::kPressed));
    skin.bitmaps.emplace(
        178, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRed, brand::kMarkWhite));
    skin.bitmaps.emplace(179, MakeTitleBarButton(TitleBarGlyph::kClose, band, brand::kGlyphOnDark));
    skin.bitmaps.emplace(
        180, MakeTitleBarTile(TitleBarGlyph::kClose, brand::kCloseRedDark, brand::kMarkWhite));
}

void AddTitleImages(SkinSet& skin) {
    const Backdrop page = SolidBackdrop(landing::kPage);
    const Canvas& finished = skin.Bitmap(185);
    skin.bitmaps.emplace(138, MakeTitleImage(TitleLook{206, false, false}, page));
    skin.bitmaps.emplace(
        139, MakeTitleImage(TitleLook{206, true, false}, CutBackdrop(finished, 13, 10)));
    skin.bitmaps.emplace(187, MakeTitleImage(TitleLook{180, false, true}, page));
    skin.bitmaps.emplace(188,
                         MakeTitleImage(TitleLook{229, true, true}, CutBackdrop(finished, 13, 10)));
}

}  // namespace

SkinSet DrawSkin() {
    SkinSet skin;
    skin.bitmaps.emplace(132, MakeLogoPicture());
    skin.bitmaps.emplace(133, MakeFinishedPicture());
    skin.bitmaps.emplace(182, MakeRetryPicture());
    skin.bitmaps.emplace(183, MakeRingPicture());
    skin.bitmaps.emplace(185, MakeFullWindowBackground());
    skin.bitmaps.emplace(190, MakeStartPicture());
    AddWindowButtons(skin);
    AddOptionPictures(skin);
    AddMessageBoxPictures(skin);
    AddTitleImages(skin);
    skin.icon = MakeWindowIcon();
    return skin;
}

}  // namespace norvik::skin
