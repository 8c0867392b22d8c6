/*
 * These tests check the pixel layer under the skinned UI: rectangle copies with and without a
 * transparent key colour and their clipping, solid fills and picture blits through DrawContext,
 * doubled (scale 2) surfaces, text layout flags, and font face and height mapping. Each test
 * builds small surfaces with FilledPicture and reads single pixels, or the ink box that InkBounds
 * and TextInk report, meaning the bounds of everything not white. After writing through a raw
 * View, each test calls MarkDirty before reading pixels back through the surface.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "platform/window/DrawContext.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "platform/window/TextFormat.h"

namespace norvik {
namespace {

using testing::FilledPicture;
using testing::InkBounds;
using testing::kWhite;
using testing::TextInk;

// A 3 × 2 source whose middle column holds the key colour.
std::unique_ptr<PixelSurface> KeyedSource(std::uint32_t key) {
    // Row-major 3 × 2: row 0 is 0x00112233, key, 0x00445566; row 1 is 0x00778899, key, 0x00AABBCC.
    auto source = std::make_unique<PixelSurface>(3, 2);
    const std::uint32_t pixels[] = {0x00112233, key, 0x00445566, 0x00778899, key, 0x00AABBCC};
    source->SetPixels(pixels, 6);
    return source;
}

TEST(PixelCopyTest, KeyedCopySkipsOnlyTheKeyColour) {
    const std::uint32_t key = 0x00422379;
    auto source = KeyedSource(key);
    auto frame = FilledPicture(5, 4, kWhite);
    // The source lands at (1, 1): frame (1, 1) gets source (0, 0), and frame (3, 2) gets source
    // (2, 1) = 0x00AABBCC. Column 2 of the frame lies under the key column and keeps its white.
    CopyPixelRectKeyed(source->View(), 0, 0, frame->View(), 1, 1, 3, 2, key);
    frame->MarkDirty();
    EXPECT_EQ(frame->Pixel(1, 1), 0x00112233u);
    EXPECT_EQ(frame->Pixel(2, 1), kWhite);
    EXPECT_EQ(frame->Pixel(3, 2), 0x00AABBCCu);
    EXPECT_EQ(frame->Pixel(2, 2), kWhite);

    auto plain = FilledPicture(5, 4, kWhite);
    CopyPixelRect(source->View(), 0, 0, plain->View(), 1, 1, 3, 2);
    plain->MarkDirty();
    // Without a key the key colour is copied like any other pixel.
    EXPECT_EQ(plain->Pixel(2, 1), key);
}

TEST(PixelCopyTest, CopiesAreClippedToBothPictures) {
    struct Case {
        int x;
        int y;
        int width;
        int height;
    };
    // The first three cases stick out over the top-left, over the bottom-right, or beyond both
    // pictures. The last lies wholly outside, so it leaves no ink and its bounds checks are
    // skipped.
    const Case cases[] = {{-2, -1, 3, 2}, {3, 3, 3, 2}, {4, 0, 10, 10}, {-10, -10, 3, 2}};
    auto source = KeyedSource(0x00010203);
    for (const Case& c : cases) {
        // The frame sits inside a larger guard picture: nothing outside it may change.
        auto guard = FilledPicture(9, 8, kWhite);
        PixelView frame = guard->View();
        // The view starts 2 rows and 2 columns into the 9 × 8 guard and covers guard pixels x 2–6,
        // y 2–5. Any ink must therefore stay within [2, 7) × [2, 6).
        frame.pixels += 2 * frame.stride + 2;
        frame.width = 5;
        frame.height = 4;
        CopyPixelRect(source->View(), 0, 0, frame, c.x, c.y, c.width, c.height);
        guard->MarkDirty();
        const PixelRect ink = InkBounds(*guard, kWhite);
        if (!ink.IsEmpty()) {
            EXPECT_GE(ink.left, 2) << c.x;
            EXPECT_GE(ink.top, 2) << c.y;
            EXPECT_LE(ink.right, 7) << c.x;
            EXPECT_LE(ink.bottom, 6) << c.y;
        }
    }
}

TEST(DrawContextTest, SolidFillsAreExactColours) {
    auto picture = FilledPicture(10, 10, kWhite);
    {
        DrawContext dc(*picture);
        // Right and bottom are exclusive: (5, 4) is filled, but (6, 4) and (5, 5) are not. RGB(74,
        // 71, 181) is 0x4A, 0x47, 0xB5, read back as 0x004A47B5.
        dc.FillSolid({2, 3, 6, 5}, RGB(74, 71, 181));
    }
    EXPECT_EQ(picture->Pixel(2, 3), 0x004A47B5u);
    EXPECT_EQ(picture->Pixel(5, 4), 0x004A47B5u);
    EXPECT_EQ(picture->Pixel(6, 4), kWhite);
    EXPECT_EQ(picture->Pixel(5, 5), kWhite);
}

TEST(DrawContextTest, BlitCopiesTheTopLeftOfAPictureAndCutsIt) {
    auto picture = FilledPicture(6, 6, 0x00123456);
    auto frame = FilledPicture(20, 20, kWhite);
    {
        DrawContext dc(*frame);
        // Asks for 4 × 10 at (3, 4), but the picture has only 6 rows, so ink covers x 3–6 and y
        // 4–9. The null picture that follows draws nothing.
        dc.Blit(picture.get(), 3, 4, 4, 10);
        dc.Blit(nullptr, 0, 0, 5, 5);
    }
    const PixelRect ink = InkBounds(*frame, kWhite);
    EXPECT_EQ(ink.left, 3);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 7);
    EXPECT_EQ(ink.bottom, 10);
    EXPECT_EQ(frame->Pixel(3, 4), 0x00123456u);
}

// A doubled picture (scale 2) has twice the pixels each way; cairo draws on it at that grain, a
// picture carrying a doubled copy is drawn from that copy, and copies between pictures of one
// scale are pixel for pixel.
TEST(DoubledPictureTest, DoubledPicturesDrawAtTheFinerGrain) {
    // The width is given in logical pixels; the view, and Pixel on it, work in the doubled grain:
    // 10 × 8 becomes 20 × 16.
    PixelSurface target(10, 8, 2);
    EXPECT_EQ(target.Width(), 10);
    EXPECT_EQ(target.View().width, 20);
    EXPECT_EQ(target.View().height, 16);

    // A plain grey picture whose doubled copy is a checker board of its own pixels.
    auto plain = FilledPicture(2, 2, 0x00808080);
    auto doubled = std::make_unique<PixelSurface>(2, 2, 2);
    std::uint32_t checker[16];
    for (int i = 0; i < 16; ++i) {
        // Index i is row i / 4, column i % 4 of a 4 × 4 grid; even row plus column is black, odd
        // is white.
        checker[i] = ((i % 4) + (i / 4)) % 2 == 0 ? 0x00000000 : 0x00FFFFFF;
    }
    doubled->SetPixels(checker, 16);
    plain->AddScaledCopy(std::move(doubled));
    {
        DrawContext dc(target);
        dc.FillSolid({0, 0, 10, 8}, RGB(255, 0, 0));
        // Logical (3, 2) with size 2 × 2 becomes doubled-grain pixels x 6–9, y 4–7, filled one for
        // one from the checker copy. Pixel (5, 4), just left of it, keeps the red.
        dc.Blit(plain.get(), 3, 2, 2, 2);
    }
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(target.Pixel(6 + x, 4 + y), checker[y * 4 + x]) << x << "," << y;
        }
    }
    EXPECT_EQ(target.Pixel(5, 4), 0x00FF0000u);
    auto single = FilledPicture(10, 8, kWhite);
    {
        DrawContext dc(*single);
        dc.Blit(plain.get(), 3, 2, 2, 2);
    }
    EXPECT_EQ(single->Pixel(3, 2), 0x00808080u) << "a plain picture draws its plain pixels";

    PixelSurface copy(10, 8, 2);
    // Logical area {3, 2, 5, 4} covers pixels 6–9, 4–7 on both surfaces of scale 2, so (6, 4) and
    // (7, 4) keep checker[0] and checker[1]. The scale-1 source that follows is stretched instead,
    // so its logical pixel (0, 0) fills pixels 0–1 here.
    copy.CopyAreaFrom(target, {3, 2, 5, 4});
    EXPECT_EQ(copy.Pixel(7, 4), checker[1]);
    EXPECT_EQ(copy.Pixel(6, 4), checker[0]);
    copy.CopyAreaFrom(*single, {0, 0, 2, 2});
    EXPECT_EQ(copy.Pixel(1, 1), kWhite) << "a plain picture is enlarged";

    // Text on a doubled picture is drawn at its grain: not in uniform 2 × 2 blocks.
    PixelSurface text(120, 30, 2);
    {
        DrawContext dc(text);
        dc.FillSolid({0, 0, 120, 30}, RGB(255, 255, 255));
        PixelRect area{0, 0, 120, 30};
        dc.DrawText(L"Install", area, DT_SINGLELINE | DT_VCENTER, nullptr, RGB(0, 0, 0));
    }
    // Each 2 × 2 block matches one logical pixel. Text rendered at logical size and then enlarged
    // would give uniform blocks, so more than 20 mixed blocks show it was drawn at the finer
    // grain.
    int mixedBlocks = 0;
    for (int y = 0; y < 60; y += 2) {
        for (int x = 0; x < 240; x += 2) {
            const std::uint32_t corner = text.Pixel(x, y);
            mixedBlocks += text.Pixel(x + 1, y) != corner || text.Pixel(x, y + 1) != corner ||
                                   text.Pixel(x + 1, y + 1) != corner
                               ? 1
                               : 0;
        }
    }
    EXPECT_GT(mixedBlocks, 20);
}

// Both texts are far wider than the 100-pixel areas below, so every format has to clip or wrap
// them.
const std::wstring kLongEnglish =
    L"Norvik Zentaro Downloader is still installing. If you close the window now the program "
    L"will not be installed. Do you really want to quit?";
const std::wstring kLongChinese =
    L"诺维克下载器正在安装中。如果现在关闭窗口，程序将不会被安装。确定要退出吗？";

TEST(DrawTextTest, TextNeverLeavesItsRectangle) {
    const TextFont font(L"微软雅黑", -14);
    const unsigned formats[] = {
        DT_SINGLELINE | DT_VCENTER | DT_LEFT,
        DT_SINGLELINE | DT_VCENTER | DT_CENTER,
        DT_SINGLELINE | DT_VCENTER | DT_RIGHT,
        DT_SINGLELINE | DT_BOTTOM,
        DT_WORDBREAK | DT_CENTER,
        DT_EDITCONTROL | DT_WORDBREAK,
        DT_CENTER | DT_BOTTOM | DT_WORDBREAK,
    };
    // A 100 × 40 area at (30, 20) in a 200 × 100 picture leaves room on every side for ink that
    // escapes.
    const PixelRect area{30, 20, 130, 60};
    for (const std::wstring& text : {kLongEnglish, kLongChinese}) {
        for (unsigned format : formats) {
            const PixelRect ink = TextInk(200, 100, text, area, format, font);
            ASSERT_FALSE(ink.IsEmpty()) << format;
            EXPECT_GE(ink.left, area.left) << format;
            EXPECT_GE(ink.top, area.top) << format;
            EXPECT_LE(ink.right, area.right) << format;
            EXPECT_LE(ink.bottom, area.bottom) << format;
        }
    }
}

TEST(DrawTextTest, WordBreakWrapsLongTextIntoSeveralLines) {
    const TextFont font(L"ArialMT", -14);
    auto picture = FilledPicture(10, 10, kWhite);
    DrawContext dc(*picture);
    PixelRect oneLine{0, 0, 300, 20};
    // With DT_CALCRECT the call measures without drawing and returns the height, here the height
    // of one line.
    const int lineHeight = dc.DrawText(L"Quit", oneLine, DT_SINGLELINE | DT_CALCRECT, &font, 0);
    for (const std::wstring& text : {kLongEnglish, kLongChinese}) {
        PixelRect wrapped{0, 0, 300, 20};
        // Wrapped at 300 pixels, each text needs at least two lines. The rectangle's bottom grows
        // to the returned height while its width stays at 300.
        const int height = dc.DrawText(text, wrapped, DT_WORDBREAK | DT_CALCRECT, &font, 0);
        EXPECT_GE(height, 2 * lineHeight);
        EXPECT_EQ(wrapped.bottom, height);
        EXPECT_EQ(wrapped.right, 300);
    }
}

TEST(DrawTextTest, AlignmentFlagsPlaceASingleLine) {
    const TextFont font(L"ArialMT", -14);
    const PixelRect area{10, 10, 310, 90};
    PixelRect inks[3];
    const unsigned horizontal[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (int i = 0; i < 3; ++i) {
        inks[i] = TextInk(320, 100, L"Yes", area, DT_SINGLELINE | DT_VCENTER | horizontal[i], font);
    }
    // A few pixels of slack cover glyph side bearings. The vertical slack is wider because a
    // line's ascent and descent are not equal.
    EXPECT_LE(inks[0].left - area.left, 3);
    EXPECT_LE(area.right - inks[2].right, 3);
    const int leftGap = inks[1].left - area.left;
    const int rightGap = area.right - inks[1].right;
    EXPECT_LE(std::abs(leftGap - rightGap), 3);
    const int topGap = inks[1].top - area.top;
    const int bottomGap = area.bottom - inks[1].bottom;
    EXPECT_LE(std::abs(topGap - bottomGap), 6);

    const PixelRect bottomInk = TextInk(320, 100, L"Yes", area, DT_SINGLELINE | DT_BOTTOM, font);
    // In the 80-pixel-high area, bottom alignment must sit more than 20 pixels lower than vertical
    // centring and still end inside the area.
    EXPECT_GT(bottomInk.top, inks[1].top + 20);
    EXPECT_LE(bottomInk.bottom, area.bottom);
}

TEST(DrawTextTest, EditControlNeverShowsAPartlyVisibleLine) {
    const TextFont font(L"ArialMT", -14);
    const int lineHeight = testing::LineHeight(font);
    // Room for one and a half lines of two one-word lines.
    const PixelRect area{0, 0, 70, lineHeight + lineHeight / 2};
    PixelRect inks[2];
    const unsigned formats[] = {DT_WORDBREAK, DT_WORDBREAK | DT_EDITCONTROL};
    for (int i = 0; i < 2; ++i) {
        inks[i] = TextInk(100, 60, L"Alpha Gamma", area, formats[i], font);
    }
    // Plain word break draws the cut-off second line below the first; DT_EDITCONTROL leaves it
    // out, so ink ends within the first line.
    EXPECT_GT(inks[0].bottom, lineHeight);
    EXPECT_LE(inks[1].bottom, lineHeight);
}

TEST(TextFontTest, FaceNamesAndHeightsOfTheSkin) {
    EXPECT_EQ(MapFontFace(L"微软雅黑"), "Noto Sans CJK SC");
    EXPECT_EQ(MapFontFace(L"ArialMT"), "Liberation Sans");
    // Pixel heights scale with dpi / 96: 14 × 144 / 96 = 21. Point heights scale with dpi / 72 and
    // drop the fraction: 22 × 96 / 72 = 29.3 gives 29 and 20 × 120 / 72 = 33.3 gives 33. Heights
    // come back negative.
    EXPECT_EQ(FontHeightForPixels(14, 96), -14);
    EXPECT_EQ(FontHeightForPixels(14, 144), -21);
    EXPECT_EQ(FontHeightForPoints(22, 96), -29);
    EXPECT_EQ(FontHeightForPoints(20, 120), -33);
    EXPECT_EQ(TextFont(L"微软雅黑", -21).PixelSize(), 21);
}

}  // namespace
}  // namespace norvik
