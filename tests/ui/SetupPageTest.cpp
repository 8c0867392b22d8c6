// The setup window's page: its controls per language, the options area, the layout variants
// and the views that the paint draws from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "UiTestSupport.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "text/LanguageTable.h"
#include "text/Localization.h"
#include "text/UnbrokenText.h"
#include "ui/DialogRunner.h"
#include "ui/SetupPainter.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

using testing::InstallHeadlessWindows;
using testing::kBottomBand;
using testing::kWhite;
using testing::TestDialog;

// The colour of the main button's face, and the background colour of the options area.
constexpr std::uint32_t kAmber = 0x00F18F04;
constexpr std::uint32_t kOptionsBack = 0x00FCFEFF;

struct Language {
    LANGID id;
    const char* name;
};

// The language identifiers and names that the text-fit test loops over.
const Language kLanguages[] = {
    {1033, "English"},
    {2052, "Chinese (Simplified)"},
    {1028, "Chinese (Traditional)"},
    {1029, "Czech"},
    {1031, "German"},
    {3082, "Spanish"},
    {1036, "French"},
    {1038, "Hungarian"},
    {1040, "Italian"},
    {1041, "Japanese"},
    {1043, "Dutch"},
    {1044, "Norwegian"},
    {1045, "Polish"},
    {1046, "Portuguese"},
    {1049, "Russian"},
    {1053, "Swedish"},
};

// A page on a stand-in window with its painter, in one language; body runs once the window
// shows, on the UI thread.
class SetupPageTest : public ::testing::Test {
  protected:
    // folder_ is declared before user_, so the temporary folder exists before the user home is
    // pointed at it.
    SetupPageTest() : user_(folder_.Path()) {}

    // Plain-scale pictures load here; Run reloads them at another scale when asked.
    void SetUp() override { pictures_.Load(); }

    // scale 2: a doubled screen, with the pictures and geometry of that scale.
    void Run(LANGID language, const std::function<void(HeadlessWindowHost&)>& body, int scale = 1) {
        SetupLanguage(L"Norvik Zentaro Downloader", language);
        HeadlessWindowSystem& system = InstallHeadlessWindows();
        system.SetScaleFactor(scale);
        // Once reloaded, pictures_ and geometry_ stay at that scale for the rest of the test.
        if (scale != 1) {
            pictures_.Load(scale);
            geometry_ = MakeSetupGeometry(622, 405, 311, 311, scale);
        }
        TestDialog dialog(622, 405, 3);
        // A fresh state, page, animation and painter for each run, so loops over languages carry
        // nothing from one run to the next.
        state_ = std::make_unique<SharedSetupState>();
        page_ = std::make_unique<SetupPage>(dialog, geometry_, pictures_, *state_);
        page_->MakeFonts(96);
        animation_ = std::make_unique<SetupAnimation>(geometry_, pictures_, *state_, nullptr);
        downloadView_ = std::make_unique<DownloadView>(geometry_, pictures_);
        // The painter holds references to the page, animation, download view and state, so those
        // must outlive it.
        painter_ = std::make_unique<SetupPainter>(dialog, geometry_, *page_, *animation_,
                                                  *downloadView_, *state_);
        // Runs on the UI thread when the window shows. It builds the page from the facts, runs the
        // body, and then presses Escape so the modal loop ends.
        system.SetShownHook([&](HeadlessWindowHost& window) {
            SetupPageFacts facts;
            facts.installDir = L"/opt/Norvik/Norvik Zentaro Downloader";
            facts.titleImageId = 138;
            facts.titleImageDarkId = 139;
            page_->BuildPage(window, facts);
            body(window);
            window.PressKey(HostKey::Escape);
        });
        // Blocks until the Escape from the shown hook closes the dialog.
        DialogBoxModal(dialog, nullptr, kSetupDialogTemplate);
        // The painter goes first because it refers to the page.
        painter_.reset();
        page_.reset();
    }

    // Opens the options area as the controller does: the window first grows.
    void OpenOptionsArea(HeadlessWindowHost& window) {
        // The window grows from 405 to 580 before the area is shown, so the controls placed below
        // 405 fit the client area.
        page_->Ctrl().chkCustom->SetChecked(true);
        window.MoveWindow(0, 0, 622, 580);
        page_->ShowOptionsArea(true);
    }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_;
    SetupPictures pictures_;
    SetupGeometry geometry_ = MakeSetupGeometry(622, 405, 311, 311);
    std::unique_ptr<SharedSetupState> state_;
    std::unique_ptr<SetupPage> page_;
    std::unique_ptr<SetupAnimation> animation_;
    std::unique_ptr<DownloadView> downloadView_;
    std::unique_ptr<SetupPainter> painter_;
};

TEST_F(SetupPageTest, MainButtonIsAsWideAsTheLanguageSays) {
    struct Case {
        LANGID language;
        int left;
        int right;
    };
    // All three buttons are centred on x 311. English spans 191..430 (240 px), Czech 161..460 (300
    // px) and Japanese 151..470 (320 px), with right edges exclusive.
    for (const Case& c : {Case{1033, 191, 431}, Case{1029, 161, 461}, Case{1041, 151, 471}}) {
        Run(c.language, [&](HeadlessWindowHost& window) {
            painter_->Paint(0);
            EXPECT_EQ(window.PixelAt(c.left, 374), kAmber) << c.language;
            EXPECT_EQ(window.PixelAt(c.right - 1, 374), kAmber) << c.language;
            EXPECT_EQ(window.PixelAt(c.left - 1, 374), kBottomBand) << c.language;
            EXPECT_EQ(window.PixelAt(c.right, 374), kBottomBand) << c.language;
            // Two pixels in from the left edge, near the button's top, lies the button's fill
            // rather than the amber edge.
            EXPECT_EQ(window.PixelAt(c.left + 2, 356), 0x00FFEDC7u) << "its pale fill";
        });
    }
}

TEST_F(SetupPageTest, FirstPageShowsItsControlsAndHidesTheOptionsArea) {
    Run(1033, [&](HeadlessWindowHost& window) {
        painter_->Paint(0);
        // The bottom band starts between rows 338 and 340; row 337 is still white.
        EXPECT_EQ(window.PixelAt(10, 340), kBottomBand);
        EXPECT_EQ(window.PixelAt(10, 337), kWhite);
        const BitmapHandle close = LoadSkinBitmap(140);
        // The bitmap's pixel (8, 10) appears at (608, 10), so this bitmap is drawn at (600, 0).
        EXPECT_EQ(window.PixelAt(608, 10), close->Pixel(8, 10));
        EXPECT_EQ(window.PixelAt(13 + 5, 10 + 7), LoadSkinBitmap(138)->Pixel(5, 7));
        // The start picture fills the square, here at its centre pixel.
        EXPECT_EQ(window.PixelAt(156 + 155, 22 + 155), pictures_.start.Pixels()[155 * 311 + 155]);
        for (CommonCtrl* hidden : std::initializer_list<CommonCtrl*>{
                 page_->Ctrl().chkAccept, page_->Ctrl().lnkLicense, page_->Ctrl().btnBrowse,
                 page_->Ctrl().chkDesktop, page_->Ctrl().chkJoin, page_->Ctrl().lnkProgram,
                 page_->Ctrl().picTitleDark, page_->Ctrl().lnkEdition}) {
            EXPECT_FALSE(hidden->IsVisible());
        }
        HeadlessTextEntry* entry = window.FindTextEntry();
        ASSERT_NE(entry, nullptr);
        // The folder entry already holds the install folder but stays hidden and disabled. Its
        // rectangle (44, 460)–(549, 486) lies below the 405-pixel client height, inside the
        // options area.
        EXPECT_FALSE(entry->IsVisible());
        EXPECT_FALSE(entry->IsEnabled());
        EXPECT_EQ(entry->GetText(), L"/opt/Norvik/Norvik Zentaro Downloader");
        EXPECT_EQ(entry->Rect().left, 44);
        EXPECT_EQ(entry->Rect().top, 460);
        EXPECT_EQ(entry->Rect().right, 549);
        EXPECT_EQ(entry->Rect().bottom, 486);
        EXPECT_TRUE(page_->Ctrl().chkAccept->IsChecked());
        // With no edition link shown, the version label sits at top 32.
        EXPECT_EQ(page_->Ctrl().lblVersion->GetRect().top, 32) << "no edition link above it";
    });
}

// On a doubled screen the page shows the doubled pictures pixel for pixel, where they are on a
// plain screen.
TEST_F(SetupPageTest, DoubledWindowShowsTheDoubledPictures) {
    Run(
        1033,
        [&](HeadlessWindowHost& window) {
            painter_->Paint(0);
            // The copy is at device resolution, so a client point (x, y) maps to (2x, 2y).
            const std::unique_ptr<PixelSurface> shown = window.CopyPicture();
            ASSERT_EQ(shown->Scale(), 2);
            struct Place {
                int id;
                int x;
                int y;
            };
            for (const Place& place :
                 {Place{138, 13, 10}, Place{140, 600, 0}, Place{190, 156, 22}}) {
                const std::unique_ptr<PixelSurface> picture = DecodeSkinPicture(place.id, 2);
                ASSERT_TRUE(picture);
                int differing = 0;
                // Compared over the doubled picture's full device size.
                for (int y = 0; y < picture->Height() * 2; ++y) {
                    for (int x = 0; x < picture->Width() * 2; ++x) {
                        differing +=
                            shown->Pixel(2 * place.x + x, 2 * place.y + y) != picture->Pixel(x, y)
                                ? 1
                                : 0;
                    }
                }
                EXPECT_EQ(differing, 0) << place.id;
            }
            EXPECT_EQ(window.PixelAt(10, 340), kBottomBand);
        },
        2);
}

TEST_F(SetupPageTest, OptionsAreaLeavesTheFolderEntryUnpainted) {
    Run(1033, [&](HeadlessWindowHost& window) {
        // The check box is ticked, the window grows and the area is shown.
        OpenOptionsArea(window);
        // Something the page would paint over if it drew the entry's rectangle.
        window.PaintOnWindow([](DrawContext& dc) { dc.FillSolid({44, 460, 549, 486}, 0x123456); });
        painter_->Paint(0);
        EXPECT_EQ(window.ClientHeight(), 580);
        EXPECT_TRUE(window.FindTextEntry()->IsVisible());
        EXPECT_TRUE(window.FindTextEntry()->IsEnabled());
        // The colour survives the paint, so the painter leaves the entry's rectangle alone.
        EXPECT_EQ(window.PixelAt(300, 470), PixelOf(0x123456));
        // The options background fills the area above the entry and down to the last row, 579; row
        // 400 is still the bottom band.
        EXPECT_EQ(window.PixelAt(300, 450), kOptionsBack);
        EXPECT_EQ(window.PixelAt(300, 579), kOptionsBack);
        EXPECT_EQ(window.PixelAt(300, 400), kBottomBand);
        // The bitmap's pixel (11, 10) at (560, 470) puts it at (549, 460), right against the
        // entry's right edge.
        EXPECT_EQ(window.PixelAt(560, 470), LoadSkinBitmap(171)->Pixel(11, 10)) << "browse";
        EXPECT_EQ(window.PixelAt(44, 431), LoadSkinBitmap(159)->Pixel(0, 3)) << "accept, ticked";
        EXPECT_FALSE(page_->Ctrl().lblCountdown->IsVisible());
        EXPECT_FALSE(page_->Ctrl().chkJoin->IsVisible());
        EXPECT_FALSE(page_->Ctrl().lnkProgram->IsVisible());
    });
}

TEST_F(SetupPageTest, FinishedLayoutWidensTheMainButtonEveryTime) {
    Run(1033, [&](HeadlessWindowHost& window) {
        page_->UpdateCtrlStatus(kLayoutFinished);
        // The first finished layout widens the English button by 100 on each side, from 191..431
        // to 91..531.
        EXPECT_EQ(page_->Ctrl().btnInstall->GetRect().left, 91);
        EXPECT_EQ(page_->Ctrl().btnInstall->GetRect().right, 531);
        for (int again = 0; again < 3; ++again) {
            // Each further call widens it by another 100 on each side. After four calls in all it
            // spans 191 − 400 = −209 to 431 + 400 = 831.
            page_->UpdateCtrlStatus(kLayoutFinished);
        }
        EXPECT_EQ(page_->Ctrl().btnInstall->GetRect().left, 191 - 400);
        EXPECT_EQ(page_->Ctrl().btnInstall->GetRect().right, 431 + 400);
        EXPECT_EQ(page_->Ctrl().btnInstall->GetText(), L"Start Norvik Zentaro Downloader");
        state_->Update([](SetupWindowState& state) { state.eInstall = AfterInstall; });
        painter_->Paint(0);
        // After the install the left of the window shows the background picture.
        EXPECT_EQ(window.PixelAt(5, 100), pictures_.background.Pixels()[100 * 622 + 5]);
        // The bottom band shows through at (5, 340), since the wide button has no fill.
        EXPECT_EQ(window.PixelAt(5, 340), kBottomBand) << "the wide button has no fill";
        EXPECT_EQ(window.PixelAt(13 + 5, 10 + 7), LoadSkinBitmap(139)->Pixel(5, 7));
        // The title image switches to 139 and the button at (600, 0) to bitmap 148.
        EXPECT_EQ(window.PixelAt(608, 10), LoadSkinBitmap(148)->Pixel(8, 10));

        // With launching disabled, the finished layout hides the main button.
        state_->Update([](SetupWindowState& state) { state.launchEnabled = false; });
        page_->UpdateCtrlStatus(kLayoutFinished);
        EXPECT_FALSE(page_->Ctrl().btnInstall->IsVisible());
    });
}

TEST_F(SetupPageTest, RetryViewShowsTheFailureTextTryAgainAndCloseOnly) {
    Run(1033, [&](HeadlessWindowHost& window) {
        // The retry layout is applied after the working layout, as an install that fails would do.
        page_->UpdateCtrlStatus(kLayoutWorking);
        page_->UpdateCtrlStatus(kLayoutRetry);
        state_->Update([](SetupWindowState& state) { state.eInstall = RetryInstall; });
        painter_->Paint(0);
        EXPECT_EQ(page_->Ctrl().btnInstall->GetText(), L"Try Again");
        EXPECT_EQ(window.PixelAt(156, 22), pictures_.retry.Pixels()[0]);
        EXPECT_EQ(window.PixelAt(156 + 300, 22 + 20), pictures_.retry.Pixels()[20 * 311 + 300]);
        // Try Again's left edge is at x 191, where the English main button's edge is.
        EXPECT_EQ(window.PixelAt(191, 374), kAmber) << "Try Again";
        EXPECT_EQ(window.PixelAt(608, 10), LoadSkinBitmap(140)->Pixel(8, 10)) << "close";
        EXPECT_EQ(window.PixelAt(588, 10), kWhite) << "no minimise button";
        EXPECT_EQ(window.PixelAt(20, 17), kWhite) << "no title: only the two buttons are drawn";
        // The failure text, wrapped into two lines or more, in its rectangle.
        auto picture = window.CopyPicture();
        int inkRows = 0;
        // A row counts as ink if some pixel in x 30..591 differs from both white and the retry
        // picture. Columns outside the picture are compared with its nearest edge column by the
        // clamp.
        for (int y = 102; y < 182; ++y) {
            bool ink = false;
            for (int x = 30; x < 592 && !ink; ++x) {
                const std::uint32_t pixel = picture->Pixel(x, y);
                ink = pixel !=
                          pictures_.retry.Pixels()[(y - 22) * 311 + std::clamp(x - 156, 0, 310)] &&
                      pixel != kWhite;
            }
            inkRows += ink ? 1 : 0;
        }
        // More than 24 inked rows, taken as two lines of about 12 rows each.
        EXPECT_GT(inkRows, 2 * 12) << "two lines of text at least";
        // A screen reader reads what the view draws: the close button, the text, Try Again.
        std::vector<std::wstring> names;
        for (const AccessibleItem& item : window.AccessibleItems()) {
            names.push_back(item.name);
        }
        // The accessible items come in drawing order.
        EXPECT_EQ(names, (std::vector<std::wstring>{L"Close", GetLangText(TXT_DOWNLOAD_FAILED),
                                                    L"Try Again"}));
    });
}

// Once a key was used the focused control wears an indigo ring on the view that shows it:
// "Custom" on the first page, "Try Again" on the retry page, the wide start button on the
// finished page; a screen reader finds the same control focused.
TEST_F(SetupPageTest, FocusRingMarksTheFocusedControlOnEveryView) {
    constexpr std::uint32_t kRing = 0x004A47B5;
    Run(1033, [&](HeadlessWindowHost& window) {
        // Returns the name of the item marked focused, or an empty name when none is.
        const auto focusedName = [&window] {
            for (const AccessibleItem& item : window.AccessibleItems()) {
                if (item.focused) {
                    return item.name;
                }
            }
            return std::wstring();
        };
        painter_->Paint(0);
        // The ring appears only after a key has been pressed.
        EXPECT_EQ(window.PixelAt(470, 370), kBottomBand) << "no ring before a key";
        EXPECT_EQ(focusedName(), L"Click to Install");
        EXPECT_TRUE(window.PressKey(HostKey::Tab));
        painter_->Paint(0);
        EXPECT_EQ(window.PixelAt(470, 370), kRing) << "round Custom";
        // The ring lies at x 470 and is gone three pixels further right, at 473.
        EXPECT_EQ(window.PixelAt(473, 370), kBottomBand) << "two pixels off it";
        EXPECT_EQ(focusedName(), L"Custom");

        page_->Ctrl().chkCustom->SetVisible(false);  // as an install start does
        page_->UpdateCtrlStatus(kLayoutWorking);
        page_->UpdateCtrlStatus(kLayoutRetry);
        state_->Update([](SetupWindowState& state) { state.eInstall = RetryInstall; });
        painter_->Paint(0);
        // The ring sits four pixels left of Try Again's left edge at 191.
        EXPECT_EQ(window.PixelAt(191 - 4, 374), kRing) << "round Try Again";
        EXPECT_EQ(focusedName(), L"Try Again");

        page_->UpdateCtrlStatus(kLayoutFinished);
        state_->Update([](SetupWindowState& state) { state.eInstall = AfterInstall; });
        painter_->Paint(0);
        // The ring is four pixels outside the widened button's left edge, 91, and its top, at row
        // 354 − 4.
        EXPECT_EQ(window.PixelAt(91 - 4, 374), kRing) << "round the widened start button";
        EXPECT_EQ(window.PixelAt(311, 354 - 4), kRing);
        EXPECT_EQ(focusedName(), L"Start Norvik Zentaro Downloader");
    });
}

// In every language the failure text stays inside the retry picture's disc: no letter on the ring
// track, the badge or the mark, and the web-site address is never split after its "https://".
TEST_F(SetupPageTest, RetryTextStaysInsideTheDiscInEveryLanguage) {
    // The same sixteen language identifiers as the language table.
    for (const int language : {1033, 2052, 1028, 1029, 1031, 3082, 1036, 1038, 1040, 1041, 1043,
                               1044, 1045, 1046, 1049, 1053}) {
        Run(language, [&](HeadlessWindowHost& window) {
            page_->UpdateCtrlStatus(kLayoutWorking);
            page_->UpdateCtrlStatus(kLayoutRetry);
            state_->Update([](SetupWindowState& state) { state.eInstall = RetryInstall; });
            painter_->Paint(0);
            auto picture = window.CopyPicture();
            int ink = 0;
            for (int y = 22; y < 22 + 311; ++y) {
                for (int x = 156; x < 156 + 311; ++x) {
                    // Any pixel of the square that differs from the retry picture is taken as
                    // text.
                    if (picture->Pixel(x, y) ==
                        pictures_.retry.Pixels()[(y - 22) * 311 + x - 156]) {
                        continue;
                    }
                    ++ink;
                    const double dx = x - (156 + 155);
                    const double dy = y - (22 + 155);
                    // Every text pixel must lie within 126 of the picture's centre (311, 177), in
                    // rows 97..221.
                    EXPECT_LT(dx * dx + dy * dy, 126.0 * 126.0)
                        << language << ": text at " << x << "," << y;
                    EXPECT_GE(y, 22 + 75) << language << ": text on the badge";
                    EXPECT_LT(y, 22 + 200) << language << ": text on the mark";
                }
            }
            // More than 500 text pixels, so a view that drew no text cannot pass.
            EXPECT_GT(ink, 500) << language;
            // Whole, not clipped: the wrapped text is no taller than its rectangle.
            PixelSurface scratch(622, 405);
            DrawContext measure(scratch);
            // The rectangle is 201 wide with zero height. DT_CALCRECT makes DrawText set its
            // bottom to the wrapped text's height instead of drawing.
            PixelRect rect{0, 0, 201, 0};
            measure.DrawText(KeepUnbroken(GetLangText(TXT_DOWNLOAD_FAILED), WebsiteAddress()), rect,
                             DT_CENTER | DT_WORDBREAK | DT_CALCRECT, page_->Fonts().message.get(),
                             0);
            // The wrapped text's height must be at most 118 = 196 − 78.
            EXPECT_LE(rect.Height(), 196 - 78) << language;
        });
    }
    // Only the address is changed: U+2060, the Unicode word joiner, goes between each pair of its
    // characters. The text around it, including the final ".", stays as it was.
    const std::wstring kept = KeepUnbroken(L"from https://a.example.", L"https://a.example");
    EXPECT_EQ(kept,
              L"from h\u2060t\u2060t\u2060p\u2060s\u2060:\u2060/\u2060/\u2060a\u2060.\u2060e"
              L"\u2060x\u2060a\u2060m\u2060p\u2060l\u2060e.");
}

// The install view shows the frame the frame thread handed over, the percentage in white, and
// keeps its last picture until the next frame comes.
TEST_F(SetupPageTest, InstallViewShowsTheHandedFrameAndThePercentage) {
    Run(1033, [&](HeadlessWindowHost& window) {
        page_->Ctrl().chkCustom->SetVisible(false);  // as an install start does
        page_->UpdateCtrlStatus(kLayoutWorking);
        state_->Update([](SetupWindowState& state) {
            state.eInstall = OnInstall;
            state.downloadDone = true;
            state.animMode = AnimProgress;
            state.installPermille = 575;
        });
        const std::uint32_t dark = PixelOf(40, 40, 90);
        FramePixels frame(622, 405, dark);
        std::atomic<bool> stop{false};
        ASSERT_TRUE(animation_->Exchange().Put(frame, stop));
        painter_->Paint(0);
        // The painter took the handed-over frame and shows it at the window's corner.
        EXPECT_EQ(window.PixelAt(10, 10), dark);

        auto expected = testing::FilledPicture(622, 405, dark);
        {
            DrawContext dc(*expected);
            // A 100 × 60 box centred on (311, 355); 575 permille shows as 57 %.
            PixelRect area{261, 325, 361, 385};
            dc.DrawText(L"57%", area, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                        page_->Fonts().percent.get(), RGB(255, 255, 255));
        }
        int differing = 0;
        for (int y = 325; y < 385; ++y) {
            for (int x = 261; x < 361; ++x) {
                differing += window.PixelAt(x, y) != expected->Pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
        // Guards that the percentage actually drew ink, so the comparison above is not trivially
        // met by a blank area.
        EXPECT_NE(testing::InkBounds(*expected, dark).IsEmpty(), true);
        const std::vector<AccessibleItem> items = window.AccessibleItems();
        // A single accessible item, a live progress bar whose value is the whole percentage.
        ASSERT_EQ(items.size(), 1u) << "the percentage alone: the page's controls are hidden";
        EXPECT_EQ(items[0].role, AccessibleRole::ProgressBar);
        EXPECT_EQ(items[0].name, L"57%");
        EXPECT_EQ(items[0].value, 57);
        EXPECT_TRUE(items[0].live);

        // No new frame: the window keeps its picture; the slot was freed for the next one.
        window.PaintOnWindow([](DrawContext& dc) { dc.FillSolid({0, 0, 5, 5}, 0); });
        painter_->Paint(0);
        EXPECT_EQ(window.PixelAt(1, 1), 0u);
        frame.Fill(PixelOf(1, 2, 3));
        // Succeeds because the earlier Take freed the slot.
        ASSERT_TRUE(animation_->Exchange().Put(frame, stop));
        state_->Update([](SetupWindowState& state) { state.animMode = AnimWaiting; });
        painter_->Paint(0);
        // While waiting, the frame shows at the centre with no percentage on it.
        EXPECT_EQ(window.PixelAt(311, 355), PixelOf(1, 2, 3)) << "no percentage while waiting";
        EXPECT_TRUE(window.AccessibleItems().empty());
    });
}

// Where the text of a control would reach if nothing cut it: the text drawn into a rectangle
// stretched away from its alignment, on white.
PixelRect UnclippedInk(const std::wstring& text, const PixelRect& box, unsigned format,
                       const TextFont* font) {
    // The box is stretched away from its alignment so that any overflow is drawn instead of cut.
    // Multi-line wrapped text gets 400 px more below, centred text 400 px on both sides,
    // right-aligned text 400 px to the left, and all other text 400 px to the right.
    constexpr int kRoom = 400;
    PixelRect stretched = box;
    if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0) {
        stretched.bottom += kRoom;
    } else if ((format & DT_CENTER) != 0) {
        stretched.left -= kRoom;
        stretched.right += kRoom;
    } else if ((format & DT_RIGHT) != 0) {
        stretched.left -= kRoom;
    } else {
        stretched.right += kRoom;
    }
    // The picture is 400 px wider on each side and 400 px taller than the largest window. Drawing
    // is shifted right by 400 so that stretching to the left stays on the picture.
    auto picture = testing::FilledPicture(622 + 2 * kRoom, 580 + kRoom, kWhite);
    {
        DrawContext dc(*picture);
        PixelRect shifted{stretched.left + kRoom, stretched.top, stretched.right + kRoom,
                          stretched.bottom};
        dc.DrawText(text, shifted, format, font, RGB(0, 0, 0));
    }
    // The ink bounds are shifted back by 400 into window coordinates. Empty bounds are returned as
    // they are.
    PixelRect ink = testing::InkBounds(*picture, kWhite);
    if (!ink.IsEmpty()) {
        ink.left -= kRoom;
        ink.right -= kRoom;
    }
    return ink;
}

// True when the ink lies wholly within the box, edges included.
bool Inside(const PixelRect& ink, const PixelRect& box) {
    return ink.left >= box.left && ink.right <= box.right && ink.top >= box.top &&
           ink.bottom <= box.bottom;
}

// Rectangles that only touch do not overlap.
bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Replaces only the first occurrence; the text is returned unchanged if the word is absent.
std::wstring Replaced(std::wstring text, const std::wstring& word, const std::wstring& by) {
    const std::size_t at = text.find(word);
    if (at != std::wstring::npos) {
        text.replace(at, word.size(), by);
    }
    return text;
}

// Every text of the first page, the options area and the download view's status line, in every
// language, fits the box it is drawn in without being cut, and no two texts of the page share
// pixels.
TEST_F(SetupPageTest, EveryTextFitsItsBoxInEveryLanguage) {
    for (const Language& language : kLanguages) {
        Run(language.id, [&](HeadlessWindowHost&) {
            struct Text {
                const char* control;
                std::wstring text;
                PixelRect box;
                unsigned format;
                const TextFont* font;
            };
            // Builds a rectangle w × h at offset (x, y) from the control's top-left corner.
            const auto partOf = [](const CommonCtrl* control, int x, int y, int w, int h) {
                const CommonRect rect = control->GetRect();
                return PixelRect{rect.left + x, rect.top + y, rect.left + x + w, rect.top + y + h};
            };
            const unsigned line = DT_SINGLELINE | DT_VCENTER;
            // A check box's text is laid out in its text rectangle and must stay inside the
            // control, clear of the box picture.
            const std::vector<Text> pageTexts = {
                {"main button", page_->Ctrl().btnInstall->GetText(),
                 page_->Ctrl().btnInstall->GetRect().ToPixelRect(), line | DT_CENTER,
                 page_->Fonts().button.get()},
                {"countdown", Replaced(GetLangText(TXT_AUTO_START), L"XXX", L"30 "),
                 page_->Ctrl().lblCountdown->GetRect().ToPixelRect(),
                 DT_CENTER | DT_BOTTOM | DT_WORDBREAK, page_->Fonts().countdown.get()},
                {"custom", page_->Ctrl().chkCustom->GetText(),
                 partOf(page_->Ctrl().chkCustom, 0, 0, 119, 26), line | DT_RIGHT,
                 page_->Fonts().option.get()},
                {"version",
                 Replaced(L"1.1.0.7 official (13/07/2021)", L"official", GetLangText(TXT_OFFICIAL)),
                 page_->Ctrl().lblVersion->GetRect().ToPixelRect(), line,
                 page_->Fonts().version.get()},
                {"accept", page_->Ctrl().chkAccept->GetText(),
                 partOf(page_->Ctrl().chkAccept, 20, 0, GetLangWidth(0) - 25, 20), line,
                 page_->Fonts().option.get()},
                {"licence", page_->Ctrl().lnkLicense->GetText(),
                 page_->Ctrl().lnkLicense->GetRect().ToPixelRect(), line,
                 page_->Fonts().option.get()},
                {"desktop", page_->Ctrl().chkDesktop->GetText(),
                 partOf(page_->Ctrl().chkDesktop, 20, 0, 342, 20), line,
                 page_->Fonts().option.get()},
            };
            // For these check boxes, fit is judged against the whole control rather than the text
            // rectangle.
            const std::map<std::string, PixelRect> controlOf = {
                {"custom", page_->Ctrl().chkCustom->GetRect().ToPixelRect()},
                {"accept", page_->Ctrl().chkAccept->GetRect().ToPixelRect()},
                {"desktop", page_->Ctrl().chkDesktop->GetRect().ToPixelRect()},
            };
            // Gathering and checking get the wide 40..582 line; downloading gets the narrower
            // 161..461.
            const std::vector<Text> statusTexts = {
                {"gathering",
                 GetLangText(TXT_GATHERING_INFO),
                 {40, 358, 582, 378},
                 line | DT_CENTER,
                 page_->Fonts().message.get()},
                {"checking",
                 GetLangText(TXT_CHECKING_DATA),
                 {40, 358, 582, 378},
                 line | DT_CENTER,
                 page_->Fonts().message.get()},
                {"downloading",
                 GetLangText(TXT_DOWNLOADING_SETUP),
                 {161, 358, 461, 378},
                 line | DT_CENTER,
                 page_->Fonts().message.get()},
            };
            // Starts with the check boxes' box pictures. Each page text must avoid these and every
            // page text checked before it.
            std::vector<PixelRect> pageInks = {partOf(page_->Ctrl().chkCustom, 121, 9, 14, 8),
                                               partOf(page_->Ctrl().chkAccept, 0, 3, 14, 14),
                                               partOf(page_->Ctrl().chkDesktop, 0, 3, 14, 14)};
            for (const std::vector<Text>* texts : {&pageTexts, &statusTexts}) {
                for (const Text& text : *texts) {
                    const PixelRect ink = UnclippedInk(text.text, text.box, text.format, text.font);
                    const auto control = controlOf.find(text.control);
                    // Uses the whole control for a check box, and the text's own box otherwise.
                    const PixelRect& box = control != controlOf.end() ? control->second : text.box;
                    EXPECT_FALSE(ink.IsEmpty()) << language.name << ": " << text.control;
                    EXPECT_TRUE(Inside(ink, box))
                        << language.name << ": the " << text.control << " text reaches ("
                        << ink.left << "," << ink.top << ")-(" << ink.right << "," << ink.bottom
                        << ") beyond (" << box.left << "," << box.top << ")-(" << box.right << ","
                        << box.bottom << ")";
                    // Only page texts are collected for the overlap check; status texts are only
                    // checked for fit.
                    if (texts == &pageTexts) {
                        for (const PixelRect& other : pageInks) {
                            EXPECT_FALSE(Overlap(ink, other))
                                << language.name << ": " << text.control;
                        }
                        pageInks.push_back(ink);
                    }
                }
            }
        });
    }
}

}  // namespace
}  // namespace norvik
