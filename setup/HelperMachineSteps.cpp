/*
 * Carries out the machine-wide install steps by asking a root helper process over a socket. Each
 * step fills a MachineRequest, and Ask sends it, optionally with a file descriptor. Ask then reads
 * answers up to a Done record, sending log lines to this process's log and progress reports to a
 * handler. A mutex serialises the exchanges, and the first failed exchange marks the helper gone,
 * so later steps fail without using the socket. WaitForHelperReady reads the helper's first record
 * and accepts only Ready.
 */
#include "setup/HelperMachineSteps.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "platform/process/RecordSocket.h"
#include "setup/MachineRecords.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

using ProgressHandler = std::function<void(const MachineAnswer& answer)>;

class HelperMachineSteps final : public IMachineSteps {
  public:
    explicit HelperMachineSteps(UniqueFd socket) : socket_(std::move(socket)) {}

    bool MakeProgramFolder(const std::wstring& folder) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::MakeProgramFolder);
        MachineAnswer done;
        // Success needs all three: the folder was written into the request, the helper answered,
        // and the Done record's first value is 1.
        return PutFolder(request, folder) && Ask(request, -1, nullptr, done) && done.values[0] == 1;
    }

    bool TakeSetupFile(int fd, bool isX64, std::optional<SetupFileHeader>& copyHeader) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::TakeSetupFile);
        // The word size travels as 1 or 0 in the request's number. The descriptor goes with the
        // request, so the helper reads the file this process opened.
        request.number = isX64 ? 1 : 0;
        MachineAnswer done;
        if (!Ask(request, fd, nullptr, done) || done.values[0] != 1) {
            return false;
        }
        // A second value of 1 means the answer's text bytes hold the copy's header. Otherwise
        // copyHeader is left as it was.
        if (done.values[1] == 1) {
            SetupFileHeader header;
            std::memcpy(&header, done.text, sizeof header);
            copyHeader = header;
        }
        return true;
    }

    void CloseRunningProducts(const std::wstring& programFolder) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::CloseRunningProducts);
        MachineAnswer done;
        if (PutFolder(request, programFolder)) {
            // The answer is not examined. A missing helper shows only in the log line that Gone
            // writes.
            Ask(request, -1, nullptr, done);
        }
    }

    UnpackOutcome Unpack(const std::wstring& programFolder,
                         const SetupProgressCallback& progress) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::Unpack);
        bool started = false;
        bool failureReported = false;
        // The handler is passed only to Ask, which calls it before Unpack returns, so its
        // references to these locals stay valid. It records whether any report came and whether
        // one was a failure, so the fallback below does not repeat them.
        const ProgressHandler onProgress = [&](const MachineAnswer& answer) {
            started = true;
            failureReported = failureReported || answer.values[0] == kProgressUnpackFailed;
            if (progress) {
                progress(answer.values[0], answer.values[1], answer.values[2]);
            }
        };
        MachineAnswer done;
        UnpackOutcome outcome;
        if (PutFolder(request, programFolder) && Ask(request, -1, onProgress, done)) {
            // On success the Done record carries the HRESULT, the unpack error and, as text, the
            // folder the helper chose.
            outcome.result = done.values[0];
            outcome.unpackError = done.values[1];
            outcome.programFolder = ToWide(RecordText(done.text, sizeof done.text));
            return outcome;
        }
        // Without the helper nothing was unpacked: the person hears of the failure as ever.
        if (progress && !started) {
            progress(kProgressUnpackStarted, 0, 0);
        }
        if (progress && !failureReported) {
            progress(kProgressUnpackFailed, static_cast<std::int32_t>(UnpackError::SetupFileError),
                     0);
        }
        // The result keeps its E_FAIL default, EPIPE stands as the unpack error, and the folder
        // echoes the one asked for.
        outcome.unpackError = EPIPE;
        outcome.programFolder = programFolder;
        return outcome;
    }

    void RunMainExecutable(const std::string& arguments, std::chrono::milliseconds step) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::RunMainExecutable);
        // The step period travels as a 32-bit count of milliseconds.
        request.number = static_cast<std::int32_t>(step.count());
        MachineAnswer done;
        // The step is not sent when PutRecordText refuses the arguments for the request's first
        // text field.
        if (PutRecordText(request.texts[0], kRecordTextBytes, arguments)) {
            Ask(request, -1, nullptr, done);
        }
    }

    void CreateAllUsersMenuEntries(const ShortcutTexts& texts) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::CreateAllUsersMenuEntries);
        MachineAnswer done;
        if (PutShortcutTexts(request, texts)) {
            Ask(request, -1, nullptr, done);
        }
    }

    void RefreshSystemIcons() override {
        MachineAnswer done;
        Ask(MakeMachineRequest(MachineRequestKind::RefreshSystemIcons), -1, nullptr, done);
    }

    void WriteUninstallEntry(std::int32_t optionFlags) override {
        MachineRequest request = MakeMachineRequest(MachineRequestKind::WriteUninstallEntry);
        request.number = optionFlags;
        MachineAnswer done;
        Ask(request, -1, nullptr, done);
    }

  private:
    // Narrows the folder into the request's fixed folder field. A false return means the step is
    // not sent at all.
    static bool PutFolder(MachineRequest& request, const std::wstring& folder) {
        return PutRecordText(request.folder, sizeof request.folder, ToNarrow(folder));
    }

    // Sends the request and takes its answers up to its Done record: log lines go to the log,
    // reports to onProgress. False when the helper has gone.
    bool Ask(const MachineRequest& request, int fd, const ProgressHandler& onProgress,
             MachineAnswer& done) {
        // The lock is held across the send and the whole answer loop, so one step's answers are
        // never read by another step.
        std::lock_guard<std::mutex> lock(asking_);
        // An fd of -1 sends no descriptor. Among the steps here, only TakeSetupFile passes a real
        // one.
        if (gone_ || !SendRecord(socket_.Get(), &request, sizeof request, fd)) {
            return Gone();
        }
        for (;;) {
            MachineAnswer answer;
            UniqueFd unexpected;
            // A failed receive, a wrong magic value or any descriptor sent back by the helper all
            // count as the helper being gone.
            if (ReceiveRecord(socket_.Get(), &answer, sizeof answer, unexpected) !=
                    RecordReceipt::Received ||
                answer.magic != kMachineAnswerMagic || unexpected.IsOpen()) {
                return Gone();
            }
            switch (static_cast<MachineAnswerKind>(answer.kind)) {
                case MachineAnswerKind::LogLine:
                    LogLine("%s", RecordText(answer.text, sizeof answer.text).c_str());
                    break;
                case MachineAnswerKind::Progress:
                    if (onProgress) {
                        onProgress(answer);
                    }
                    break;
                case MachineAnswerKind::Done:
                    done = answer;
                    return true;
                // An unknown answer kind also ends the exchange for good, just as if the helper
                // had left.
                default:
                    return Gone();
            }
        }
    }

    // Only the first call logs. gone_ then stays true, so every later Ask returns false before
    // touching the socket.
    bool Gone() {
        if (!gone_) {
            gone_ = true;
            LogLine("The root helper has ended; the machine-wide steps cannot be done.\n");
        }
        return false;
    }

    UniqueFd socket_;
    std::mutex asking_;
    bool gone_ = false;  // under asking_
};

}  // namespace

std::unique_ptr<IMachineSteps> MakeHelperMachineSteps(UniqueFd socket) {
    return std::make_unique<HelperMachineSteps>(std::move(socket));
}

// Reads one record directly, with no lock and no gone_ state. It returns true only for a Ready
// answer with the right magic and no descriptor attached.
bool WaitForHelperReady(int socket) {
    MachineAnswer answer;
    UniqueFd unexpected;
    return ReceiveRecord(socket, &answer, sizeof answer, unexpected) == RecordReceipt::Received &&
           answer.magic == kMachineAnswerMagic &&
           static_cast<MachineAnswerKind>(answer.kind) == MachineAnswerKind::Ready &&
           !unexpected.IsOpen();
}

}  // namespace norvik
