#include "Internet/CClientHTTP_CF.h"

#include <gtest/gtest.h>

#include "OskelLib/Source/Carbon/Files/UpdatingTestSupport.h"

using namespace updating_test;

TEST(CClientHTTP, HeaderModesAndMethodNames) {
    CClientHTTP_CF client("agent/1", 5);
    EXPECT_EQ(client.GetHeader("User-Agent"), CString("agent/1"));
    client.SetHeader("Accept", "a", kHTTPHeaderReplace);
    client.SetHeader("Accept", "b", kHTTPHeaderAppendComma);
    EXPECT_EQ(client.GetHeader("Accept"), CString("a, b"));
    client.SetHeader("Accept", "c", kHTTPHeaderAppendSemicolon);
    EXPECT_EQ(client.GetHeader("Accept"), CString("a, b; c"));
    client.SetHeader("X-New", "v", kHTTPHeaderAppendComma);
    EXPECT_EQ(client.GetHeader("X-New"), CString("v"));
    client.ClearHeaders();
    EXPECT_TRUE(client.GetHeader("User-Agent").IsEmpty());
    EXPECT_EQ(CClientHTTP::GetMethodString(kHTTPMethodPOST), std::string("POST"));
    EXPECT_EQ(CClientHTTP::GetMethodString(HTTPMethod(0)), nullptr);
    EXPECT_EQ(CClientHTTP::GetMethodString(HTTPMethod(9)), nullptr);
    EXPECT_EQ(client.GetURL("file:///etc/passwd", kHTTPMethodGET), -4172);
    EXPECT_FALSE(client.IsBusy());
}

TEST(CClientHTTP, SynchronousRequests) {
    ASSERT_TRUE(Server().IsRunning());
    Write(Www() + "hello.txt", "hello");
    CClientHTTP_CF client("", 5);
    client.SetTimeoutSeconds(20);

    NData body;
    MsgHTTPComplete complete;
    EXPECT_EQ(client.GetURL((BaseURL() + "hello.txt").c_str(), &body, &complete, kHTTPMethodGET), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.GetData()), body.GetSize()), "hello");
    EXPECT_EQ(complete.statusCode, 200);
    EXPECT_FALSE(complete.headers.GetValueString("ETag").IsEmpty());

    EXPECT_EQ(client.GetURL((BaseURL() + "absent.txt").c_str(), nullptr, &complete, kHTTPMethodGET), 404);
    EXPECT_EQ(complete.statusCode, 404);

    // A form posted with its body and content type.
    const std::string form = "a=1&b=2";
    client.SetHeader("Content-Type", "application/x-www-form-urlencoded", kHTTPHeaderReplace);
    client.SetMessageBodyBuffer(NData(form.size(), form.data()));
    body.Clear();
    EXPECT_EQ(client.GetURL((BaseURL() + "submit").c_str(), &body, &complete, kHTTPMethodPOST), 201);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.GetData()), body.GetSize()),
              "/submit application/x-www-form-urlencoded a=1&b=2");

    // Nobody listens: no reply at all.
    CClientHTTP_CF refused("", 5);
    EXPECT_EQ(refused.GetURL("http://127.0.0.1:1/", nullptr, &complete, kHTTPMethodGET), -1);
    EXPECT_EQ(complete.statusCode, 0);
}

TEST(CClientHTTP, UntrustedServerCertificateIsRefused) {
    // A TLS server whose certificate comes from a private CA that this
    // process does not trust.
    LoopbackServer tls(TZ_SOURCE_DIR "/tests/port/WinHttp/winhttp_server.py");
    ASSERT_TRUE(tls.IsRunning());
    CClientHTTP_CF client("", 5);
    client.SetTimeoutSeconds(20);
    MsgHTTPComplete complete;
    const std::string url = "https://localhost:" + std::to_string(tls.Port("good")) + "/ok";
    EXPECT_EQ(client.GetURL(url.c_str(), nullptr, &complete, kHTTPMethodGET), -1);
}
