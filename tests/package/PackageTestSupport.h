#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "package/SetupFileHeader.h"
#include "package/SetupProgressCallback.h"

#include "tests/support/LogCapture.h"

namespace norvik::testing {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// Runs the machine's 7-Zip console in folder; its exit code.
int Run7z(const std::vector<std::string>& arguments, const std::string& folder = "");
// A 7z archive of every name in sourceFolder, made with the given extra switches.
void MakeArchive(const std::string& sourceFolder, const std::string& archivePath,
                 const std::vector<std::string>& switches = {});

// A small product: a main program (executable), text, binary data, a nested and a hidden file.
void MakeProductFolder(const std::string& folder);
// Whether every file of expected is in actual with the same bytes and executable bit.
::testing::AssertionResult SameFiles(const std::string& expected, const std::string& actual);

// Builds a setup file with the packaging tool; fails the test when it cannot.
void MakePackage(const std::string& productFolder, const Bytes& uninstaller,
                 const std::string& packagePath, const std::vector<std::string>& switches = {});
// Where a package's header starts, as its bytes say at byte 32.
std::int32_t HeaderOffsetOf(const Bytes& package);
// The header of a package, read where byte 32 says; and written back there.
SetupFileHeader ReadPackageHeader(const std::string& packagePath);
void WritePackageHeader(const std::string& packagePath, const SetupFileHeader& header);

// Every (kind, value, extra) a callback received, in order.
class ProgressRecorder {
  public:
    SetupProgressCallback Callback();
    const std::vector<std::array<std::int32_t, 3>>& Events() const { return events_; }
    std::vector<std::int32_t> ValuesOf(std::int32_t kind) const;
    std::vector<std::int32_t> Kinds() const;

  private:
    std::vector<std::array<std::int32_t, 3>> events_;
};

// The names in a folder (no "." or ".."), sorted; empty when it cannot be listed.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace norvik::testing
