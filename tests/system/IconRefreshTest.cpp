#include "system/IconRefresh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/StatusCodes.h"
#include "system/CMyRegKey.h"
#include "system/DesktopTools.h"
#include "system/IconRefresher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/system/DesktopUserAccount.h"
#include "tests/system/StandInDesktopTools.h"

namespace norvik {
namespace {

std::string ReadIconSizeText() {
    CMyRegKey key;
    std::string text = "<none>";
    if (key.Create(HKEY_CURRENT_USER, kWindowMetricsKey) == ERROR_SUCCESS) {
        key.QueryValueString(kShellIconSizeValue, text);
    }
    return text;
}

void WriteIconSizeText(const std::string& text) {
    CMyRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kWindowMetricsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValueString(kShellIconSizeValue, text), ERROR_SUCCESS);
}

// The whole refresh, as the install does it, waited for.
void RefreshBothHalves() {
    RefreshUserIcons();
    RefreshSystemIcons();
    WaitForIconRefreshes();
}

class IconRefreshTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user{folder.Path()};
};

TEST_F(IconRefreshTest, IconSizeGoesUpForAMomentAndBack) {
    testing::MissingDesktopTools noTools;
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "32"}, {"48", "48"}, {"abc", "32"}, {"-5", "32"}, {"0", "32"}};
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before ? before : "missing");
        if (before != nullptr) {
            WriteIconSizeText(before);
        }
        std::atomic<bool> done{false};
        std::string seenBetween;
        std::thread watcher([&] {
            while (!done) {
                const std::string text = ReadIconSizeText();
                if (text != after && text != "<none>" && (before == nullptr || text != before)) {
                    seenBetween = text;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        RefreshBothHalves();
        const auto took = std::chrono::steady_clock::now() - start;
        done = true;
        watcher.join();
        EXPECT_GE(took, std::chrono::milliseconds(200));
        EXPECT_EQ(ReadIconSizeText(), after);
        EXPECT_EQ(seenBetween, std::to_string(std::stoi(after) + 1));
    }
    // The value lives in the user's own part of the key store.
    EXPECT_TRUE(testing::PathExists(user.Home() +
                                    "/.config/norvik-setup/registry/Control Panel/Desktop/"
                                    "WindowMetrics/.values"));
}

TEST_F(IconRefreshTest, MenuCachesOfBothApplicationsFoldersAreRebuilt) {
    testing::StandInDesktopTools tools(folder.Path());
    RefreshBothHalves();
    const std::string uid = std::to_string(geteuid());
    // The three run side by side, so they may finish in any order.
    std::vector<std::string> calls = tools.Calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"update-desktop-database|" + uid + "|" +
                                                   user.Home() + "/.local/share/applications",
                                               "update-desktop-database|" + uid + "|" +
                                                   user.SystemRootFolder() +
                                                   "/usr/local/share/applications",
                                               "xdg-desktop-menu|" + uid + "|forceupdate"}));
}

// The machine's own update-desktop-database: the window side, as the user, rebuilds the user's
// cache, the root helper the machine's.
TEST_F(IconRefreshTest, EachHalfRebuildsTheCacheOfItsOwnPlace) {
    testing::DesktopUserAccount account(user.Home());
    if (!account.Made() || !testing::PathExists(DesktopTools().updateDesktopDatabase)) {
        GTEST_SKIP() << "needs root, useradd and desktop-file-utils";
    }
    chmod(folder.Path().c_str(), 0755);
    const std::string userApplications = user.Home() + "/.local/share/applications";
    const std::string commonApplications =
        user.SystemRootFolder() + "/usr/local/share/applications";
    testing::MakeFolders(userApplications);
    testing::MakeFolders(commonApplications);
    chown(user.Home().c_str(), account.Uid(), account.Gid());
    for (const std::string& path :
         {user.Home() + "/.local", user.Home() + "/.local/share", userApplications}) {
        chown(path.c_str(), account.Uid(), account.Gid());
    }
    DesktopTools machine;
    machine.xdgDesktopMenu = "/nonexistent/xdg-desktop-menu";
    const DesktopTools previous = GetDesktopTools();
    UseDesktopTools(machine);
    // The child is a process of its own, as the window side is, refresh thread included.
    EXPECT_TRUE(testing::RunAsAccount(account.Uid(), account.Gid(), [] {
        RefreshUserIcons();
        WaitForIconRefreshes();
        return true;
    }));
    RefreshSystemIcons();
    WaitForIconRefreshes();
    UseDesktopTools(previous);
    EXPECT_EQ(testing::OwnerOf(userApplications + "/mimeinfo.cache"),
              static_cast<long>(account.Uid()));
    EXPECT_EQ(testing::OwnerOf(commonApplications + "/mimeinfo.cache"), 0);
    EXPECT_EQ(ReadIconSizeText(), "32");
}

// What an IconRefresher ran, in order, and on which thread.
class RefreshRecord {
  public:
    std::function<void()> Step(const char* name) {
        return [this, name] {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.push_back(name);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> Steps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }
    bool AllOn(std::thread::id thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::all_of(threads_.begin(), threads_.end(),
                           [thread](std::thread::id id) { return id == thread; });
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> steps_;
    std::vector<std::thread::id> threads_;
};

// Refreshes asked for in a row return at once, run one after another on the refresher's own
// thread, and rebuild the caches once, after the last; a later one rebuilds again.
TEST(IconRefresherTest, RefreshesRunInOrderOffTheCallersThreadAndRebuildAfterTheLast) {
    RefreshRecord record;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::function<void()> hold = record.Step("hold");
    IconRefresher refresher(
        [&] {
            released.wait();
            hold();
        },
        record.Step("rebuild"));
    for (int i = 0; i < 3; ++i) {
        refresher.Post();
    }
    EXPECT_TRUE(record.Steps().empty()) << "the first hold is still waiting";
    release.set_value();
    refresher.WaitUntilIdle();
    EXPECT_EQ(record.Steps(), (std::vector<std::string>{"hold", "hold", "hold", "rebuild"}));
    refresher.Post();
    refresher.WaitUntilIdle();
    EXPECT_EQ(record.Steps().size(), 6u);
    EXPECT_EQ(record.Steps().back(), "rebuild");
    EXPECT_FALSE(record.AllOn(std::this_thread::get_id()));
}

// The process's refresher goes when the process ends: what was asked for still runs, so the icon
// size is never left raised.
TEST(IconRefresherTest, RefreshesAskedForRunBeforeTheRefresherGoes) {
    RefreshRecord record;
    std::promise<void> secondAsked;
    const std::shared_future<void> asked = secondAsked.get_future().share();
    const std::function<void()> hold = record.Step("hold");
    {
        // The first refresh holds until the second is asked for, as a refresh asked for while
        // one runs would find it, so the caches are rebuilt once, after both.
        IconRefresher refresher(
            [hold, asked] {
                asked.wait();
                hold();
            },
            record.Step("rebuild"));
        refresher.Post();
        refresher.Post();
        secondAsked.set_value();
    }
    EXPECT_EQ(record.Steps(), (std::vector<std::string>{"hold", "hold", "rebuild"}));
}

}  // namespace
}  // namespace norvik
