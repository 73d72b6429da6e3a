#pragma once
// One synchronous HTTPS POST, as the crash-report upload sends it. Only
// https addresses are accepted; the server's certificate chain and host name
// are always verified, with TLS 1.2 at least, and redirects are not followed.

#include <string>
#include <vector>

class CCrashReportPost {
public:
    struct Result {
        bool responded = false;  // an HTTP response (status line and body) arrived
        long status = 0;
        std::string body;
        std::string error;       // why nothing arrived
    };

    // A PEM file of trust anchors used in place of the system's store
    // (private deployments, tests); empty restores the system's store.
    static void SetCAFile(const std::string& path);
    static std::string GetCAFile();

    // True for an "https://" address (scheme without regard to case).
    static bool IsSecureURL(const std::string& url);

    // Headers as "Name: value" lines; the request carries no others beyond
    // Host and Content-Length.
    static Result Post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                       long timeoutSeconds);
};
