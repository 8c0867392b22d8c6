/*
 * Serves machine-step requests that arrive as fixed records over a socket and sends the answers
 * back on it. ServeMachineSteps sends Ready, then checks each request with RequestProblem and the
 * descriptor check and has CarryOut call the matching IMachineSteps method, answering with one
 * Done record. While it serves, install-log lines and unpack reports become LogLine and Progress
 * records through the shared socket, lock and lost flag, so they go out before the Done of their
 * step. A failed send or a refused request ends the loop.
 */
#include "setup/MachineHelper.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/TextCodec.h"
#include "platform/process/RecordSocket.h"
#include "setup/MachineRecords.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// Where the steps' log lines go: the socket of the request being served. Log lines may come from
// any thread of the steps; records go whole, one at a time.
std::atomic<int> answerSocket{-1};
// Set by any failed send, including a log line or progress report inside a step.
std::atomic<bool> answerLost{false};
// Lets records from different threads reach the socket only one at a time, never interleaved.
std::mutex sending;

bool SendAnswer(const MachineAnswer& answer) {
    std::lock_guard<std::mutex> lock(sending);
    const bool sent = SendRecord(answerSocket, &answer, sizeof answer);
    if (!sent) {
        answerLost = true;
    }
    return sent;
}

int SendLogLine(const char* message) {
    MachineAnswer answer = MakeMachineAnswer(MachineAnswerKind::LogLine);
    // The answer is zeroed and one byte is held back, so the text stays NUL-terminated and longer
    // messages are cut short.
    std::strncpy(answer.text, message, sizeof answer.text - 1);
    SendAnswer(answer);
    return 0;
}

int SendProgress(std::int32_t kind, std::int32_t value, std::int32_t extra) {
    MachineAnswer answer = MakeMachineAnswer(MachineAnswerKind::Progress);
    answer.values[0] = kind;
    answer.values[1] = value;
    answer.values[2] = extra;
    SendAnswer(answer);
    return 1;
}

std::wstring FolderOf(const MachineRequest& request) {
    return ToWide(RecordText(request.folder, sizeof request.folder));
}

MachineAnswer CarryOut(const MachineRequest& request, int setupFile, IMachineSteps& steps) {
    // Done starts with every value zero, so a step that reports nothing answers with zeros.
    // RequestProblem has refused every kind this switch does not list before it is reached.
    MachineAnswer done = MakeMachineAnswer(MachineAnswerKind::Done);
    switch (static_cast<MachineRequestKind>(request.kind)) {
        case MachineRequestKind::MakeProgramFolder:
            done.values[0] = steps.MakeProgramFolder(FolderOf(request)) ? 1 : 0;
            break;
        case MachineRequestKind::TakeSetupFile: {
            std::optional<SetupFileHeader> header;
            done.values[0] = steps.TakeSetupFile(setupFile, request.number != 0, header) ? 1 : 0;
            if (header) {
                done.values[1] = 1;
                // The header fills the whole text field; the static_assert in MachineRecords.h
                // keeps the two sizes equal.
                std::memcpy(done.text, &*header, sizeof *header);
            }
            break;
        }
        case MachineRequestKind::CloseRunningProducts:
            steps.CloseRunningProducts(FolderOf(request));
            break;
        case MachineRequestKind::Unpack: {
            const UnpackOutcome outcome = steps.Unpack(FolderOf(request), SendProgress);
            done.values[0] = outcome.result;
            done.values[1] = outcome.unpackError;
            PutRecordText(done.text, sizeof done.text, ToNarrow(outcome.programFolder));
            break;
        }
        case MachineRequestKind::RunMainExecutable:
            steps.RunMainExecutable(RecordText(request.texts[0], kRecordTextBytes),
                                    std::chrono::milliseconds(request.number));
            break;
        case MachineRequestKind::CreateAllUsersMenuEntries:
            steps.CreateAllUsersMenuEntries(ShortcutTextsOf(request));
            break;
        case MachineRequestKind::RefreshSystemIcons:
            steps.RefreshSystemIcons();
            break;
        case MachineRequestKind::WriteUninstallEntry:
            steps.WriteUninstallEntry(request.number);
            break;
    }
    return done;
}

// The descriptor must be a regular file, which reading cannot hold up for good.
bool IsRegularFileDescriptor(const UniqueFd& fd) {
    struct stat info {};
    // An absent descriptor passes here; whether one must be present is RequestProblem's rule.
    return !fd.IsOpen() || (fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode));
}

}  // namespace

HelperEnd ServeMachineSteps(int socket, IMachineSteps& steps) {
    answerSocket = socket;
    answerLost = false;
    // From here the steps' log lines travel as LogLine records on this socket; the callback is
    // removed again before returning.
    GetLog().SetLogCallback(SendLogLine);
    HelperEnd end = SendAnswer(MakeMachineAnswer(MachineAnswerKind::Ready))
                        ? HelperEnd::WindowSideClosed
                        : HelperEnd::AnswerNotSent;
    while (end == HelperEnd::WindowSideClosed) {
        MachineRequest request;
        UniqueFd passed;
        const RecordReceipt receipt = ReceiveRecord(socket, &request, sizeof request, passed);
        if (receipt == RecordReceipt::Ended) {
            break;
        }
        std::string problem = receipt == RecordReceipt::Malformed
                                  ? "a record of the wrong size"
                                  : RequestProblem(request, passed.IsOpen());
        if (problem.empty() && !IsRegularFileDescriptor(passed)) {
            problem = "the setup file's descriptor is not a regular file";
        }
        if (!problem.empty()) {
            std::fprintf(stderr, "norvik-setup root helper: refused: %s.\n", problem.c_str());
            end = HelperEnd::MalformedRequest;
            break;
        }
        const MachineAnswer done = CarryOut(request, passed.Get(), steps);
        // answerLost also catches a log line or progress report that failed during the step, even
        // when the Done itself went out.
        if (!SendAnswer(done) || answerLost) {
            end = HelperEnd::AnswerNotSent;
            break;
        }
    }
    GetLog().SetLogCallback(nullptr);
    answerSocket = -1;
    return end;
}

}  // namespace norvik
