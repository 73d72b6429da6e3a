#include "Carbon/Debugging/CCrashReportPost.h"

#include <curl/curl.h>

#include <mutex>
#include <strings.h>

namespace {

std::mutex sSettingsLock;
std::string sCAFile;

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

void CCrashReportPost::SetCAFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(sSettingsLock);
    sCAFile = path;
}

std::string CCrashReportPost::GetCAFile() {
    std::lock_guard<std::mutex> guard(sSettingsLock);
    return sCAFile;
}

bool CCrashReportPost::IsSecureURL(const std::string& url) { return strncasecmp(url.c_str(), "https://", 8) == 0; }

CCrashReportPost::Result CCrashReportPost::Post(const std::string& url, const std::vector<std::string>& headers,
                                                const std::string& body, long timeoutSeconds) {
    Result result;
    if (!IsSecureURL(url)) {
        result.error = "not an https address";
        return result;
    }
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "no curl handle";
        return result;
    }
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    // curl's own additions that the upload does not send.
    list = curl_slist_append(list, "Accept:");
    list = curl_slist_append(list, "Expect:");

    const std::string caFile = GetCAFile();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        result.responded = result.status != 0;
    } else {
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}
