/*
 * Builds, reads and checks the fixed-size records exchanged with the root helper. Records are made
 * zero-filled, texts go into fields with PutRecordText and come back with RecordText, and both
 * directions map the shortcut texts onto the five text fields in one order. RequestProblem judges
 * one request on its own: the magic, a descriptor matching the kind, every field NUL-terminated
 * with only zeros after, then KindProblem's rules on the folder, the number and the texts. It
 * returns an empty string when the request may be carried out, else a sentence saying what is
 * wrong.
 */
#include "setup/MachineRecords.h"

#include <cstring>
#include <regex>

#include "package/ProgramFolderTree.h"
#include "platform/TextCodec.h"
#include "system/HomeFolders.h"

namespace norvik {
namespace {

// A field passes only with a NUL inside it and nothing but zeros after that NUL; in 4 bytes,
// "ab\0\0" passes while "ab\0x" and "abcd" fail.
bool IsEndedAndClean(const char* field, std::size_t fieldBytes) {
    const void* end = std::memchr(field, '\0', fieldBytes);
    if (end == nullptr) {
        return false;
    }
    const std::size_t length = static_cast<const char*>(end) - field;
    for (std::size_t i = length; i < fieldBytes; ++i) {
        if (field[i] != '\0') {
            return false;
        }
    }
    return true;
}

bool IsEmpty(const char* field, std::size_t fieldBytes) {
    return IsEndedAndClean(field, fieldBytes) && field[0] == '\0';
}

// Bytes below 0x20 and DEL count; bytes of 0x80 and above pass, so multi-byte UTF-8 is allowed.
bool HasControlCharacters(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// A name that makes one file in its folder, as a menu entry's name does.
bool IsOneFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string FolderProblem(const MachineRequest& request) {
    const std::string folder = RecordText(request.folder, sizeof request.folder);
    // The round trip through wide text must give back the same bytes, so the wide path that is
    // checked is exactly the text that was sent.
    if (HasControlCharacters(folder) || !IsMakeableProgramFolder(ToWide(folder)) ||
        ToNarrow(ToWide(folder)) != folder) {
        return "the program folder is not a whole path of fewer than 260 characters";
    }
    if (IsRootOrHomeOrAboveAHome(folder)) {
        return "the program folder is \"/\", a home or a folder above one";
    }
    return {};
}

std::string TextsProblem(const MachineRequest& request, std::size_t used) {
    for (std::size_t i = 0; i < kRecordTextCount; ++i) {
        // Fields at index used or beyond must be empty, and every field, used or not, must be free
        // of control characters.
        if (i >= used && !IsEmpty(request.texts[i], kRecordTextBytes)) {
            return "a text the request does not use is set";
        }
        if (HasControlCharacters(RecordText(request.texts[i], kRecordTextBytes))) {
            return "a text holds control characters";
        }
    }
    return {};
}

std::string KindProblem(const MachineRequest& request) {
    const auto kind = static_cast<MachineRequestKind>(request.kind);
    // The folder and the number must be zero for kinds that do not read them.
    const bool usesFolder = kind == MachineRequestKind::MakeProgramFolder ||
                            kind == MachineRequestKind::CloseRunningProducts ||
                            kind == MachineRequestKind::Unpack;
    if (!usesFolder && !IsEmpty(request.folder, sizeof request.folder)) {
        return "a folder is set for a request that takes none";
    }
    const bool usesNumber = kind == MachineRequestKind::TakeSetupFile ||
                            kind == MachineRequestKind::RunMainExecutable ||
                            kind == MachineRequestKind::WriteUninstallEntry;
    if (!usesNumber && request.number != 0) {
        return "a number is set for a request that takes none";
    }
    std::size_t textsUsed = 0;
    // textsUsed stays 0 except for the run's arguments (1) and the menu entries (all five).
    switch (kind) {
        case MachineRequestKind::MakeProgramFolder:
        case MachineRequestKind::CloseRunningProducts:
        case MachineRequestKind::Unpack:
            if (std::string problem = FolderProblem(request); !problem.empty()) {
                return problem;
            }
            break;
        case MachineRequestKind::TakeSetupFile:
            if (request.number != 0 && request.number != 1) {
                return "the word size is neither 0 nor 1";
            }
            break;
        case MachineRequestKind::RunMainExecutable:
            textsUsed = 1;
            // The step runs from 1 to kLongestRunStepMs inclusive, so 0 and negative numbers are
            // refused.
            if (request.number < 1 || request.number > kLongestRunStepMs) {
                return "the wait step is not 1 to 1000 ms";
            }
            if (!IsInstallRunArguments(RecordText(request.texts[0], kRecordTextBytes))) {
                return "the arguments are not the install run's";
            }
            break;
        case MachineRequestKind::CreateAllUsersMenuEntries: {
            textsUsed = kRecordTextCount;
            const ShortcutTexts texts = ShortcutTextsOf(request);
            if (!IsOneFileName(ToNarrow(texts.onlineName)) ||
                !IsOneFileName(ToNarrow(texts.uninstallName))) {
                return "an entry name does not make one file name";
            }
            break;
        }
        case MachineRequestKind::RefreshSystemIcons:
        case MachineRequestKind::WriteUninstallEntry:
            break;
        // Any kind value outside 1 to 8, such as 0 or 9, is refused here.
        default:
            return "the request is of no known kind";
    }
    return TextsProblem(request, textsUsed);
}

}  // namespace

MachineRequest MakeMachineRequest(MachineRequestKind kind) {
    MachineRequest request;
    // Zeroing leaves every field the kind does not use empty, as KindProblem and TextsProblem
    // demand.
    std::memset(&request, 0, sizeof request);
    request.magic = kMachineRequestMagic;
    request.kind = static_cast<std::uint32_t>(kind);
    return request;
}

MachineAnswer MakeMachineAnswer(MachineAnswerKind kind) {
    MachineAnswer answer;
    std::memset(&answer, 0, sizeof answer);
    answer.magic = kMachineAnswerMagic;
    answer.kind = static_cast<std::uint32_t>(kind);
    return answer;
}

bool PutRecordText(char* field, std::size_t fieldBytes, const std::string& text) {
    // The field is cleared first, so a refused text leaves it empty; a text fits only with room
    // for its NUL, so at most 255 bytes go into a 256-byte field.
    std::memset(field, 0, fieldBytes);
    if (text.size() >= fieldBytes || text.find('\0') != std::string::npos) {
        return false;
    }
    std::memcpy(field, text.data(), text.size());
    return true;
}

std::string RecordText(const char* field, std::size_t fieldBytes) {
    const void* end = std::memchr(field, '\0', fieldBytes);
    // Never reads past fieldBytes, even when the field holds no NUL.
    return std::string(field, end != nullptr ? static_cast<const char*>(end) - field : fieldBytes);
}

bool PutShortcutTexts(MachineRequest& request, const ShortcutTexts& texts) {
    const std::wstring* fields[kRecordTextCount] = {&texts.application, &texts.uninstall,
                                                    &texts.homepage, &texts.onlineName,
                                                    &texts.uninstallName};
    bool fitted = true;
    for (std::size_t i = 0; i < kRecordTextCount; ++i) {
        // PutRecordText stands before the &&, so every field is written even after one has failed.
        fitted = PutRecordText(request.texts[i], kRecordTextBytes, ToNarrow(*fields[i])) && fitted;
    }
    return fitted;
}

ShortcutTexts ShortcutTextsOf(const MachineRequest& request) {
    const auto text = [&request](std::size_t i) {
        return ToWide(RecordText(request.texts[i], kRecordTextBytes));
    };
    return {text(0), text(1), text(2), text(3), text(4)};
}

std::string RequestProblem(const MachineRequest& request, bool carriesDescriptor) {
    // The checks run in this order: the magic, the descriptor against the kind, every field ended
    // and clean, then KindProblem.
    if (request.magic != kMachineRequestMagic) {
        return "the record is not a request";
    }
    const bool takesDescriptor =
        static_cast<MachineRequestKind>(request.kind) == MachineRequestKind::TakeSetupFile;
    if (carriesDescriptor != takesDescriptor) {
        return takesDescriptor ? "the setup file's descriptor is missing"
                               : "a descriptor came with a request that takes none";
    }
    if (!IsEndedAndClean(request.folder, sizeof request.folder)) {
        return "the folder is not ended inside its field";
    }
    for (const auto& text : request.texts) {
        if (!IsEndedAndClean(text, kRecordTextBytes)) {
            return "a text is not ended inside its field";
        }
    }
    return KindProblem(request);
}

bool IsInstallRunArguments(const std::string& arguments) {
    // regex_match needs the whole string to match: "/install /new " passes, but "/install /new"
    // without its trailing space fails, and so do upper-case hex digits after /ID:.
    static const std::regex form(
        "/install( /add_plan)?( /ID:[0-9a-f]{32})?( /new )?( /time:-?[0-9]{1,10} )?");
    return std::regex_match(arguments, form);
}

}  // namespace norvik
