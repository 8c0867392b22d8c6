// The working page while the setup file downloads: ring, speed, percentage and status lines.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "text/Localization.h"
#include "ui/DownloadView.h"
#include "ui/RingFrame.h"

namespace norvik {
namespace {

using testing::FilledPicture;
using testing::kWhite;

struct Progress {
    int percent = -1;
    int speed = -1;
    int average = -1;
    bool usedCdn = false;
};

class DownloadViewTest : public ::testing::Test {
  protected:
    // The user home lives inside the temporary folder, which exists first because folder_ is
    // declared before user_. The font is ArialMT at height -14, the same font Shows uses to draw
    // its expected text.
    DownloadViewTest() : user_(folder_.Path()), font_(L"ArialMT", -14) {}

    void SetUp() override {
        // The locale is set before SetupLanguage so that every status text checked below comes out
        // in English.
        user_.Environment().Set("LC_ALL", "en_US.UTF-8");
        SetupLanguage(L"Norvik Zentaro Downloader", 0);
        pictures_.Load();
        geometry_ = MakeSetupGeometry(622, 405, 311, 311);
        view_ = std::make_unique<DownloadView>(geometry_, pictures_);
        DownloadViewLinks links;
        // The view reads download data only through these links. takeSnapshot copies the fixture's
        // snapshot_ and returns hasDownload_, so each test steers the view by changing those
        // fields between paints.
        links.takeSnapshot = [this](DownloadInfoSnapshot& snapshot) {
            snapshot = snapshot_;
            return hasDownload_;
        };
        // Records each report so tests can check what the view passed on after a paint.
        links.reportProgress = [this](int percent, int speed, int average, bool usedCdn) {
            progress_ = {percent, speed, average, usedCdn};
        };
        links.usesCdn = [this] { return usesCdn_; };
        view_->SetLinks(std::move(links));
    }

    // Each paint goes to a fresh 622 × 405 surface, the size given to the geometry, at tick now
    // and with the shared window state.
    std::unique_ptr<PixelSurface> Paint(std::uint32_t now) {
        auto picture = std::make_unique<PixelSurface>(622, 405);
        view_->Paint(*picture, &font_, now, state_);
        return picture;
    }

    // Whether the area of the picture shows exactly the text on white, drawn in the view's way.
    ::testing::AssertionResult Shows(const PixelSurface& picture, const std::wstring& text,
                                     PixelRect area, unsigned format) {
        // Only pixels inside area are compared, so the rest of the picture may hold anything. An
        // empty text therefore demands an all-white area.
        auto expected = FilledPicture(622, 405, kWhite);
        {
            DrawContext dc(*expected);
            dc.DrawText(text, area, format | DT_SINGLELINE | DT_VCENTER, &font_, RGB(25, 140, 229));
        }
        int differing = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                differing += picture.Pixel(x, y) != expected->Pixel(x, y) ? 1 : 0;
            }
        }
        if (differing == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << differing << " pixels differ from the text";
    }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_;
    TextFont font_;
    SetupPictures pictures_;
    SetupGeometry geometry_;
    SetupWindowState state_;
    bool usesCdn_ = false;
    std::unique_ptr<DownloadView> view_;
    DownloadInfoSnapshot snapshot_;
    bool hasDownload_ = false;
    Progress progress_;
};

TEST_F(DownloadViewTest, StatusLineTellsWhatTheDownloadIsWaitingFor) {
    struct Case {
        const char* name;
        bool hasDownload;
        std::uint32_t total;
        std::uint32_t downloaded;
        const wchar_t* status;
    };
    // In every case the status sits centred at y 358–378, the view reports 0 percent, and the
    // speed slot at the left stays blank. Neither a known size nor a finished byte count alone
    // brings the "Downloading" text.
    const Case cases[] = {
        {"no download yet", false, 0, 0, L"Gathering download information..."},
        {"size not known yet", true, 0, 0, L"Gathering download information..."},
        {"no byte in yet", true, 5000, 0, L"Checking data, please wait..."},
        {"every byte in", true, 5000, 5000, L"Checking data, please wait..."},
    };
    for (const Case& c : cases) {
        hasDownload_ = c.hasDownload;
        snapshot_.total = c.total;
        snapshot_.downloaded = c.downloaded;
        auto picture = Paint(50000);
        EXPECT_TRUE(Shows(*picture, c.status, {40, 358, 582, 378}, DT_CENTER)) << c.name;
        EXPECT_EQ(progress_.percent, 0) << c.name;
        EXPECT_TRUE(Shows(*picture, L"", {0, 358, 40, 378}, DT_LEFT)) << "no speed: " << c.name;
    }
}

TEST_F(DownloadViewTest, RunningDownloadShowsSpeedPercentageAndStatus) {
    hasDownload_ = true;
    // The start tick equals the first paint's tick, so the elapsed time at the second paint is
    // exactly 2000 ms.
    state_.downloadStartTick = 100000;
    usesCdn_ = true;
    snapshot_.total = 10000;
    snapshot_.downloaded = 0;
    // This first paint, with nothing downloaded yet, is the baseline the later numbers are
    // measured from.
    Paint(100000);
    // 3072 bytes more two seconds later; the running transfers report 900 and 600 bytes/s.
    snapshot_.downloaded = 3072;
    snapshot_.items[0].speed = 900;
    snapshot_.items[1].speed = 600;
    snapshot_.items[2].speed = 5000;
    snapshot_.items[2].status = E_Status_Succeed;
    // 3072 bytes in 2000 ms give the average 1536 bytes/s, shown as 1536 / 1024 = "1.50KB/s". 3072
    // of 10000 is 30.72 percent: it is shown rounded as "31%" but reported as 30. The reported
    // speed 900 + 600 = 1500 counts only the two running items and leaves out the succeeded one's
    // 5000.
    auto picture = Paint(102000);
    EXPECT_TRUE(Shows(*picture, L"1.50KB/s", {20, 358, 120, 378}, DT_LEFT));
    EXPECT_TRUE(Shows(*picture, L"31%", {502, 358, 602, 378}, DT_RIGHT));
    EXPECT_TRUE(Shows(*picture, L"Downloading setup file...", {161, 358, 461, 378}, DT_CENTER));
    EXPECT_EQ(progress_.percent, 30) << "the shown percentage's whole part";
    EXPECT_EQ(progress_.speed, 1500) << "the running transfers' speeds";
    EXPECT_EQ(progress_.average, 1536);
    EXPECT_TRUE(progress_.usedCdn);

    // Within the next second the speed shown stays.
    snapshot_.downloaded = 9000;
    // 500 ms after the last paint the percentage follows the new 9000 bytes to "90%", while the
    // speed text keeps its earlier value.
    picture = Paint(102500);
    EXPECT_TRUE(Shows(*picture, L"1.50KB/s", {20, 358, 120, 378}, DT_LEFT));
    EXPECT_TRUE(Shows(*picture, L"90%", {502, 358, 602, 378}, DT_RIGHT));
}

TEST_F(DownloadViewTest, RingFollowsTheDownloadPercentage) {
    // The ring is drawn from state_.downloadPercent, not from the snapshot, which here reports no
    // download.
    state_.downloadPercent = 50;
    auto picture = Paint(1000);
    FramePixels ring(622, 405, 0);
    RenderRingFrame(ring, pictures_.start, pictures_.ring, geometry_, 50);
    int differing = 0;
    // Every row above the text band at y 358 must match the ring frame rendered on its own for 50
    // percent.
    for (int y = 0; y < 358; ++y) {
        for (int x = 0; x < 622; ++x) {
            differing += picture->Pixel(x, y) != ring.At(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace norvik
