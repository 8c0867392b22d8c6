/*
 * Posts a multipart form with libcurl: text parts are copied into the form, file parts stream from
 * a descriptor opened and checked once, and the answer is gathered up to a byte limit.
 * PostMultipartForm builds the form on a fresh handle, adds parts in their listed order, applies
 * the time limits and HTTPS rule, then performs the transfer and returns libcurl's code. A file
 * that cannot be opened is skipped, while a part libcurl refuses fails the whole post with
 * CURLE_FAILED_INIT.
 */
#include "net/MultipartForm.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "net/EasyHandle.h"
#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

struct MimeDeleter {
    void operator()(curl_mime* form) const { curl_mime_free(form); }
};
using MimeForm = std::unique_ptr<curl_mime, MimeDeleter>;

bool AddTextPart(curl_mime* form, const MultipartForm::Part& text) {
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, text.name.c_str()) == CURLE_OK &&
           curl_mime_data(part, text.value.data(), text.value.size()) == CURLE_OK;
}

// The descriptor travels in libcurl's void* user pointer; a read interrupted by a signal is
// retried, any other error aborts the upload, and 0 at end of file ends the part.
std::size_t ReadAttachment(char* buffer, std::size_t size, std::size_t count, void* fd) {
    for (;;) {
        const ssize_t got =
            read(static_cast<int>(reinterpret_cast<std::intptr_t>(fd)), buffer, size * count);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return CURL_READFUNC_ABORT;
        }
    }
}

// libcurl calls this when it must send the part again from an offset; a failed lseek is reported
// as CURL_SEEKFUNC_FAIL.
int SeekAttachment(void* fd, curl_off_t offset, int origin) {
    return lseek(static_cast<int>(reinterpret_cast<std::intptr_t>(fd)), offset, origin) < 0
               ? CURL_SEEKFUNC_FAIL
               : CURL_SEEKFUNC_OK;
}

void CloseAttachment(void* fd) {
    close(static_cast<int>(reinterpret_cast<std::intptr_t>(fd)));
}

// "/tmp/a/log.txt" gives "log.txt"; a path without a slash is returned whole.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The one place an attachment is opened: never through a link, and only a file of the user the
// setup works for (FileAccess.h); anything else is left out like a missing file. The part reads
// the descriptor that was checked and closes it with the form.
bool AddFilePartIfPresent(curl_mime* form, const MultipartForm::Part& file) {
    OpenedFile attachment = OpenOwnFileForUpload(file.value);
    struct stat info {};
    if (!attachment.fd.IsOpen() || fstat(attachment.fd.Get(), &info) != 0) {
        // A missing or refused file gives true: the form goes on without that part.
        return true;
    }
    curl_mimepart* part = curl_mime_addpart(form);
    if (part == nullptr) {
        return false;
    }
    // Release hands the descriptor over, so only CloseAttachment, run by the form or just below,
    // closes it.
    void* fd = reinterpret_cast<void*>(static_cast<std::intptr_t>(attachment.fd.Release()));
    // info.st_size, taken from the opened descriptor, is the length libcurl announces for the
    // part.
    const bool owned = curl_mime_data_cb(part, info.st_size, &ReadAttachment, &SeekAttachment,
                                         &CloseAttachment, fd) == CURLE_OK;
    if (!owned) {
        CloseAttachment(fd);
    }
    const std::string fileName = file.fileName.empty() ? FileNameOf(file.value) : file.fileName;
    return owned && curl_mime_name(part, file.name.c_str()) == CURLE_OK &&
           curl_mime_filename(part, fileName.c_str()) == CURLE_OK;
}

bool AddParts(curl_mime* form, const MultipartForm& parts) {
    for (const MultipartForm::Part& part : parts.Parts()) {
        if (!(part.isFile ? AddFilePartIfPresent(form, part) : AddTextPart(form, part))) {
            return false;
        }
    }
    return true;
}

struct AnswerCollector {
    std::string* answer;
    std::size_t maxBytes;
};

// Taking fewer bytes than offered ends the transfer with a write error.
std::size_t CollectUpToLimit(char* data, std::size_t size, std::size_t count, void* target) {
    AnswerCollector& collector = *static_cast<AnswerCollector*>(target);
    const std::size_t bytes = size * count;
    // A maxBytes of 0 means no limit; with 1000 as limit and 900 held, a 200-byte chunk gives 0
    // and ends the transfer.
    if (collector.maxBytes != 0 && collector.answer->size() + bytes > collector.maxBytes) {
        return 0;
    }
    collector.answer->append(data, bytes);
    return bytes;
}

void ApplyLimits(CURL* transfer, const FormPostLimits& limits) {
    if (limits.totalSeconds > 0) {
        curl_easy_setopt(transfer, CURLOPT_TIMEOUT, limits.totalSeconds);
    }
    if (limits.connectSeconds > 0) {
        curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    }
    // A transfer slower than 1 byte per second for stallSeconds is ended.
    if (limits.stallSeconds > 0) {
        curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    }
}

}  // namespace

void MultipartForm::AddText(std::string name, std::string value) {
    parts_.push_back(Part{std::move(name), std::move(value), false, std::string()});
}

void MultipartForm::AddFileIfPresent(std::string name, std::string path, std::string fileName) {
    parts_.push_back(Part{std::move(name), std::move(path), true, std::move(fileName)});
}

int PostMultipartForm(const std::string& url, const MultipartForm& parts,
                      const FormPostLimits& limits, std::string& answer) {
    MimeForm form;  // released after the handle that refers to it
    EasyHandle transfer = NewEasyHandle(url);
    if (transfer) {
        form.reset(curl_mime_init(transfer.get()));
    }
    // A failed handle, form or part all give CURLE_FAILED_INIT without any network traffic.
    if (!form || !AddParts(form.get(), parts)) {
        return CURLE_FAILED_INIT;
    }
    CURL* handle = transfer.get();
    KeepToHttpsWhenHttps(handle, url);
    ApplyLimits(handle, limits);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);  // before the form, which sets the body kind
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    AnswerCollector collector{&answer, limits.maxAnswerBytes};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectUpToLimit);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collector);
    // NOSIGNAL keeps libcurl from using signals for timeouts, which matters when several threads
    // run transfers.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(handle);
}

}  // namespace norvik
