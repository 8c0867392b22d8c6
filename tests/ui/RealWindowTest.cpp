#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenCapture.h"
#include "platform/PixelSurface.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "ui/SkinBitmap.h"

extern char** environ;

namespace norvik {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kTitleBand = 0x004A47B5;
constexpr std::uint32_t kBottomBand = 0x00F7FBFD;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// A child process started without a shell, its standard output readable through a pipe.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          int extraFdTarget = -1, int* extraFdRead = nullptr) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (env.count(text.substr(0, text.find('='))) == 0) {
                environment.push_back(text);
            }
        }
        for (const auto& [name, value] : env) {
            environment.push_back(name + "=" + value);
        }
        int output[2];
        int extra[2] = {-1, -1};
        if (pipe2(output, O_CLOEXEC) != 0 ||
            (extraFdRead != nullptr && pipe2(extra, O_CLOEXEC) != 0)) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (extraFdRead != nullptr) {
            posix_spawn_file_actions_adddup2(&actions, extra[1], extraFdTarget);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        output_ = output[0];
        if (extraFdRead != nullptr) {
            close(extra[1]);
            *extraFdRead = extra[0];
        }
    }
    ~Child() {
        Stop();
        if (output_ >= 0) {
            close(output_);
        }
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Waits for the child to end; its exit code, or nothing when it is still running.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // Everything the child wrote to its standard output until it closed it.
    std::string ReadOutput(std::chrono::milliseconds limit) {
        std::string text;
        const auto deadline = Clock::now() + limit;
        char buffer[4096];
        while (Clock::now() < deadline) {
            pollfd ready{output_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) {
                continue;
            }
            const ssize_t count = read(output_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!Wait(std::chrono::seconds(5))) {
                kill(pid_, SIGKILL);
                Wait(std::chrono::seconds(5));
            }
        }
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// A private X server on a display number it chooses itself, stopped by its process id.
class PrivateDisplay {
  public:
    PrivateDisplay() {
        int ready = -1;
        server_ = std::make_unique<Child>(
            std::vector<std::string>{
                "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                "-nolisten", "tcp"},
            std::map<std::string, std::string>{}, 3, &ready);
        if (!server_->Started() || ready < 0) {
            return;
        }
        std::string number;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        char letter;
        while (Clock::now() < deadline) {
            pollfd wait{ready, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) {
                continue;
            }
            if (read(ready, &letter, 1) != 1 || letter == '\n') {
                break;
            }
            number += letter;
        }
        close(ready);
        if (!number.empty()) {
            name_ = ":" + number;
        }
    }
    ~PrivateDisplay() { server_->Stop(); }

    const std::string& Name() const { return name_; }

  private:
    std::unique_ptr<Child> server_;
    std::string name_;
};

std::unique_ptr<PixelSurface> Screenshot(const std::string& displayName) {
    return testing::CaptureScreen(displayName, kScreenWidth, kScreenHeight);
}

std::string RunTool(const std::vector<std::string>& argv, const std::string& displayName) {
    Child tool(argv, {{"DISPLAY", displayName}});
    if (!tool.Started()) {
        return {};
    }
    std::string output = tool.ReadOutput(std::chrono::seconds(10));
    tool.Wait(std::chrono::seconds(10));
    return output;
}

struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The visible window of the process, found with xdotool, with its place on the screen.
std::optional<WindowPlace> FindWindowOf(pid_t pid, const std::string& displayName) {
    std::string id;
    const auto windowShown = [&] {
        std::istringstream ids(
            RunTool({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                    displayName));
        return static_cast<bool>(ids >> id);
    };
    if (!testing::WaitUntil(windowShown, std::chrono::seconds(20),
                            std::chrono::milliseconds(100))) {
        return std::nullopt;
    }
    std::istringstream shell(
        RunTool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id}, displayName));
    std::map<std::string, int> values;
    std::string line;
    while (std::getline(shell, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
    }
    return WindowPlace{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// Takes screenshots until the window shows its title band (its first paint has arrived).
std::unique_ptr<PixelSurface> ScreenshotOnceDrawn(const std::string& displayName,
                                                  const WindowPlace& place,
                                                  std::uint32_t expectedAt2002) {
    std::unique_ptr<PixelSurface> screen;
    testing::WaitUntil(
        [&] {
            screen = Screenshot(displayName);
            return screen && screen->Pixel(place.x + 330, place.y + 2) == kTitleBand &&
                   screen->Pixel(place.x + 203, place.y + 170) == expectedAt2002;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
    return screen;
}

// How many pixels of the window's area (left, top) … (right, bottom) differ from the picture,
// laid at (left, top), or from one colour when no picture is given.
int CountDiffering(const PixelSurface& screen, const WindowPlace& place, int left, int top,
                   int right, int bottom, const PixelSurface* picture, std::uint32_t colour) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint32_t expected =
                picture != nullptr ? picture->Pixel(x - left, y - top) : colour;
            count += screen.Pixel(place.x + x, place.y + y) != expected ? 1 : 0;
        }
    }
    return count;
}

struct Language {
    const char* name;
    const char* locale;
    bool answerFirst;
    const char* result;
};

// Keeps the test names CTest records the same from one discovery to the next.
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

class RealWindowTest : public ::testing::TestWithParam<Language> {};

TEST_P(RealWindowTest, TwoButtonMessageBoxLooksRightAndAnswersAClick) {
    const Language& language = GetParam();
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";

    testing::TemporaryFolder home;
    Child box({NORVIK_MESSAGE_BOX_PROBE}, {{"DISPLAY", display.Name()},
                                           {"GDK_BACKEND", "x11"},
                                           {"NO_AT_BRIDGE", "1"},
                                           {"HOME", home.Path()},
                                           {"LC_ALL", language.locale},
                                           {"LANG", language.locale}});
    ASSERT_TRUE(box.Started());
    const std::optional<WindowPlace> place = FindWindowOf(box.Pid(), display.Name());
    ASSERT_TRUE(place.has_value()) << "the message box did not appear";
    EXPECT_EQ(place->width, 420);
    EXPECT_EQ(place->height, 210);
    EXPECT_EQ(place->x, (kScreenWidth - 420) / 2);
    EXPECT_EQ(place->y, (kScreenHeight - 210) / 2);

    const BitmapHandle normal = LoadSkinBitmap(176);
    const BitmapHandle hover = LoadSkinBitmap(174);
    ASSERT_TRUE(normal != nullptr && hover != nullptr);
    std::unique_ptr<PixelSurface> screen =
        ScreenshotOnceDrawn(display.Name(), *place, normal->Pixel(3, 3));
    ASSERT_TRUE(screen);
    testing::MakeFolders(NORVIK_UI_ARTIFACT_DIR);
    EXPECT_TRUE(screen->WritePng(std::string(NORVIK_UI_ARTIFACT_DIR) + "/message_box_" +
                                 language.name + ".png"));

    const auto at = [&](int x, int y) { return screen->Pixel(place->x + x, place->y + y); };
    EXPECT_EQ(at(330, 2), kTitleBand);
    EXPECT_EQ(at(0, 35), kTitleBand);
    EXPECT_EQ(at(419, 35), kTitleBand);
    EXPECT_EQ(at(0, 36), kWhite);
    EXPECT_EQ(at(5, 156), kBottomBand);
    EXPECT_GT(CountDiffering(*screen, *place, 10, 5, 320, 30, nullptr, kTitleBand), 40)
        << "the title is drawn";
    EXPECT_GT(CountDiffering(*screen, *place, 72, 36, 388, 156, nullptr, kWhite), 100)
        << "the message is drawn";
    EXPECT_EQ(CountDiffering(*screen, *place, 388, 36, 420, 156, nullptr, kWhite), 0)
        << "nothing right of the message";
    // Both buttons at their places, 100 × 32 each, with their texts on them.
    for (int left : {200, 310}) {
        EXPECT_EQ(at(left, 167), normal->Pixel(0, 0)) << left;
        EXPECT_EQ(at(left + 99, 198), normal->Pixel(99, 31)) << left;
        EXPECT_EQ(at(left + 3, 170), normal->Pixel(3, 3)) << left;
        EXPECT_EQ(at(left + 100, 170), kBottomBand) << left;
        EXPECT_GT(CountDiffering(*screen, *place, left, 167, left + 100, 199, normal, 0), 20)
            << "the button's text is drawn";
    }
    EXPECT_EQ(at(199, 170), kBottomBand);

    const int buttonX = place->x + (language.answerFirst ? 250 : 360);
    const int buttonY = place->y + 183;
    RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(buttonX),
             std::to_string(buttonY)},
            display.Name());
    const int hoverLeft = language.answerFirst ? 200 : 310;
    const auto hoverShown = [&] {
        std::unique_ptr<PixelSurface> hovered = Screenshot(display.Name());
        return hovered &&
               hovered->Pixel(place->x + hoverLeft + 3, place->y + 170) == hover->Pixel(3, 3);
    };
    EXPECT_TRUE(
        testing::WaitUntil(hoverShown, std::chrono::seconds(5), std::chrono::milliseconds(100)))
        << "the hover picture follows the mouse";

    // The pointer already rests on the button.
    RunTool({"/usr/bin/xdotool", "click", "1"}, display.Name());
    const std::string output = box.ReadOutput(std::chrono::seconds(10));
    EXPECT_EQ(box.Wait(std::chrono::seconds(10)), std::optional<int>(0));
    EXPECT_EQ(output, std::string("result=") + language.result + "\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, RealWindowTest,
                         ::testing::Values(Language{"english", "en_US.UTF-8", true, "1629"},
                                           Language{"chinese", "zh_CN.UTF-8", false, "1630"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace norvik
