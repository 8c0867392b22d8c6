#include "net/MultipartForm.h"

#include <curl/curl.h>

#include <memory>

#include "net/EasyHandle.h"
#include "platform/FileChecks.h"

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

// The one place an attachment is opened.
bool AddFilePartIfPresent(curl_mime* form, const MultipartForm::Part& file) {
    if (!IsRegularFile(file.value)) {
        return true;
    }
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, file.name.c_str()) == CURLE_OK &&
           curl_mime_filedata(part, file.value.c_str()) == CURLE_OK &&
           (file.fileName.empty() || curl_mime_filename(part, file.fileName.c_str()) == CURLE_OK);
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
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(handle);
}

}  // namespace norvik
