#include "Internet/CClientHTTP_CF.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What the worker needs and what it brings back; shared by the client, the
// worker and the completion queued on the run loop.
struct CClientHTTP_CF::Transfer {
    std::string url;
    HTTPMethod method = kHTTPMethodGET;
    std::vector<std::string> headers;  // "Name: value"
    NData body;
    unsigned timeoutSeconds = 0xFFFFFFFFu;
    std::atomic<bool> cancelled{false};

    CURLcode result = CURLE_OK;
    long statusCode = 0;
    std::string effectiveURL;
    NData reply;
    std::vector<std::pair<std::string, std::string>> replyHeaders;
};

// The client as the queued completions see it: null once it is gone.
struct CClientHTTP_CF::Link {
    std::atomic<CClientHTTP_CF*> client;
};

namespace {

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
    static_cast<CClientHTTP_CF::Transfer*>(context)->reply.AppendData(size * count, data);
    return size * count;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<CClientHTTP_CF::Transfer*>(context);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Every status line (an interim 100, say) starts a new set of headers.
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer->replyHeaders.clear();
    } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        std::size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        transfer->replyHeaders.emplace_back(line.substr(0, colon), line.substr(start));
    }
    return size * count;
}

int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CClientHTTP_CF::Transfer*>(context)->cancelled ? 1 : 0;
}

void Run(CClientHTTP_CF::Transfer& t) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        t.result = CURLE_OUT_OF_MEMORY;
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const char* method = CClientHTTP::GetMethodString(t.method);
    if (t.method == kHTTPMethodHEAD) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (!t.body.IsEmpty() || t.method == kHTTPMethodPOST) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.GetSize()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.IsEmpty() ? "" : reinterpret_cast<const char*>(t.body.GetData()));
        if (t.method != kHTTPMethodPOST) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
    } else if (t.method != kHTTPMethodGET) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : t.headers) headers = curl_slist_append(headers, header.c_str());
    // The body goes at once; no waiting for an interim answer.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (t.timeoutSeconds != 0xFFFFFFFFu && t.timeoutSeconds != 0) {
        // Measured from the start and from the last data, as an idle limit.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(t.timeoutSeconds));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(t.timeoutSeconds));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    t.result = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.statusCode);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) t.effectiveURL = effective;
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

}  // namespace

CClientHTTP_CF::CClientHTTP_CF(const CString& userAgent, unsigned redirectLimit)
    : CClientHTTP(userAgent, redirectLimit), mLink(std::make_shared<Link>()) {
    mLink->client = this;
}

CClientHTTP_CF::~CClientHTTP_CF() {
    mLink->client = nullptr;
    Cancel(false);
    JoinWorker();
}

void CClientHTTP_CF::JoinWorker() {
    if (mWorker.joinable()) mWorker.join();
}

int CClientHTTP_CF::GetURL(const CString& url, HTTPMethod method) {
    const CString lower = url.GetLower();
    if (!lower.StartsWith("http://") && !lower.StartsWith("https://")) return -4172;
    InitCurl();
    JoinWorker();

    auto transfer = std::make_shared<Transfer>();
    transfer->url = url.GetUTF8();
    transfer->method = GetMethodString(method) ? method : kHTTPMethodGET;
    transfer->body = GetMessageBodyBuffer();
    transfer->timeoutSeconds = GetTimeoutSeconds();
    const bool logging = HasDebugFile();
    CString log;
    if (logging) log = CString("\n\n\nGetURL Begun...\nurl:") + url + "\nHTTPMethod:" +
                       GetMethodString(transfer->method) + "\n\nHeaders:\n";
    for (const auto& [name, value] : GetHeaders()) {
        if (value.IsEmpty()) continue;
        transfer->headers.push_back(std::string(name.GetUTF8()) + ": " + value.GetUTF8());
        // Credentials stay out of the log.
        if (logging) log += name + "=" + (name.EqualNoCase("Authorization") ? CString("(hidden)") : value) + "\n";
    }
    if (logging) {
        if (!transfer->body.IsEmpty()) {
            log += CString("Content-Length=") + CString((unsigned long long)transfer->body.GetSize()) + "\n\n";
            log += HidesBodies() ? CString("Body: (hidden)\n")
                                 : CString("Body:\n") +
                                       CString(reinterpret_cast<const char*>(transfer->body.GetData()),
                                               long(transfer->body.GetSize()), kCFStringEncodingUTF8) +
                                       "\n\n";
        }
        AppendDebugInfo(log);
    }

    mBusy = true;
    mCurrent = transfer;
    BroadcastStatus(StatusOpeningConnection, 0);
    std::shared_ptr<Link> link = mLink;
    CFRunLoopRef runLoop = TargetRunLoop();
    mWorker = std::thread([transfer, link, runLoop] {
        Run(*transfer);
        if (transfer->cancelled) return;
        CFRunLoopPerformBlock(runLoop, kCFRunLoopCommonModes, [transfer, link] {
            if (CClientHTTP_CF* client = link->client.load()) client->Finish(transfer);
        });
    });
    return 0;
}

void CClientHTTP_CF::Finish(const std::shared_ptr<Transfer>& transfer) {
    // A cancelled or replaced transfer has nothing more to say.
    if (transfer != mCurrent || transfer->cancelled) return;
    mBusy = false;
    mCurrent.reset();
    if (transfer->result != CURLE_OK) {
        if (HasDebugFile())
            AppendDebugInfo(CString("\nTransfer failed: ") + CString(curl_easy_strerror(transfer->result)) + "\n");
        BroadcastStatus(StatusUnexpectedDisconnect, 0);
        return;
    }
    MsgHTTPComplete complete;
    complete.client = this;
    complete.statusCode = int(transfer->statusCode);
    complete.body = std::move(transfer->reply);
    complete.headers = CFDictionary(true, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (const auto& [name, value] : transfer->replyHeaders)
        complete.headers.SetValueString(CString(name.c_str(), -2, kCFStringEncodingUTF8),
                                        CString(value.c_str(), -2, kCFStringEncodingUTF8));
    if (HasDebugFile()) {
        CString log("\nMsgHTTPComplete:\n");
        if (!complete.body.IsEmpty())
            log += HidesBodies() ? CString("\nBody: (hidden)\n")
                                 : CString("\nBody:\n") + CString(reinterpret_cast<const char*>(complete.body.GetData()),
                                                                  long(complete.body.GetSize()), kCFStringEncodingUTF8);
        log += CString("\n\tResult code:") + CString(complete.statusCode) + "\n";
        AppendDebugInfo(log);
    }
    BroadcastStatus(StatusDisconnected, 0);
    BroadcastMessage(kMsgHTTPComplete, &complete);
}

void CClientHTTP_CF::Cancel(bool) {
    if (!mBusy) return;
    if (mCurrent) mCurrent->cancelled = true;
    mCurrent.reset();
    mBusy = false;
    BroadcastStatus(StatusDisconnected, 0);
}

void CClientHTTP_CF::WaitStep(NSemaphore& done) {
    CFRunLoopRef runLoop = TargetRunLoop();
    if (runLoop == CFRunLoopGetCurrent()) {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, true);
    } else if (done.Wait(0.2)) {
        done.Signal();  // the caller looks at the flag; keep the unit for nobody
    }
}
