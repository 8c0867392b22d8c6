#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "package/SetupFileHeader.h"
#include "system/ShortcutSet.h"

namespace norvik {

// The records the window side and the root helper exchange: each request is one fixed record,
// each answer a run of fixed records (log lines and progress reports as they happen) ending with
// a Done record. Texts are UTF-8, NUL-terminated inside their field, the rest of it zero.

inline constexpr std::uint32_t kMachineRequestMagic = 0x514b564e;  // "NVKQ"
inline constexpr std::uint32_t kMachineAnswerMagic = 0x414b564e;   // "NVKA"
inline constexpr std::size_t kRecordFolderBytes = 1040;  // 259 characters of up to 4 bytes
inline constexpr std::size_t kRecordTextBytes = 256;
inline constexpr std::size_t kRecordTextCount = 5;
inline constexpr std::size_t kAnswerTextBytes = 4096;
// The first run's wait step that a request may ask for, in milliseconds.
inline constexpr std::int32_t kLongestRunStepMs = 1000;

enum class MachineRequestKind : std::uint32_t {
    MakeProgramFolder = 1,          // folder
    TakeSetupFile = 2,              // number: 1 for the 64-bit product, else 0; one descriptor
    CloseRunningProducts = 3,       // folder
    Unpack = 4,                     // folder
    RunMainExecutable = 5,          // number: the wait step in ms; texts[0]: the arguments
    CreateAllUsersMenuEntries = 6,  // texts: the ShortcutTexts in their order
    RefreshSystemIcons = 7,         //
    WriteUninstallEntry = 8,        // number: the option flags
};

struct MachineRequest {
    std::uint32_t magic;
    std::uint32_t kind;
    std::int32_t number;
    char folder[kRecordFolderBytes];
    char texts[kRecordTextCount][kRecordTextBytes];
};

enum class MachineAnswerKind : std::uint32_t {
    LogLine = 1,   // text: one message of the install log
    Progress = 2,  // values: the unpack's report (kind, value, extra)
    Done = 3,      // values[0]: the step's result (bool, or HRESULT for Unpack); see below
    Ready = 4,     // the helper's first record: it runs as root and serves requests
};

// Done of TakeSetupFile: values[1] is 1 when text holds the copy's 4096-byte header. Done of
// Unpack: values[1] is the unpack error, text the program folder.
struct MachineAnswer {
    std::uint32_t magic;
    std::uint32_t kind;
    std::int32_t values[3];
    char text[kAnswerTextBytes];
};

static_assert(kAnswerTextBytes == sizeof(SetupFileHeader));

// A request of the kind, every other byte zero.
MachineRequest MakeMachineRequest(MachineRequestKind kind);
// An answer of the kind, every other byte zero.
MachineAnswer MakeMachineAnswer(MachineAnswerKind kind);

// Copies text into a field; false (the field left empty) when it does not fit with its NUL.
bool PutRecordText(char* field, std::size_t fieldBytes, const std::string& text);
// The text of a field, up to its NUL (the whole field when it has none).
std::string RecordText(const char* field, std::size_t fieldBytes);

// The shortcut texts into the five text fields and back.
bool PutShortcutTexts(MachineRequest& request, const ShortcutTexts& texts);
ShortcutTexts ShortcutTextsOf(const MachineRequest& request);

// Whether a request may be carried out as it stands, judged on its own: the magic, a known kind,
// a descriptor exactly with TakeSetupFile, every text ended inside its field and the fields the
// kind does not use empty, a program folder that is a whole path of fewer than 260 characters and
// neither "/" nor a home nor above one, arguments of the install run's form, a wait step of 1 to
// 1000 ms, entry names that make one file name each. Empty when it may, else what is wrong.
std::string RequestProblem(const MachineRequest& request, bool carriesDescriptor);

// Whether arguments have the install run's form: "/install", then " /add_plan", " /ID:" with 32
// lower-case hex digits, " /new " and " /time:N ", each optional, in this order.
bool IsInstallRunArguments(const std::string& arguments);

}  // namespace norvik
