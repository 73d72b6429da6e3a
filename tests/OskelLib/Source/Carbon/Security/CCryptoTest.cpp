#include "Carbon/Security/CCrypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Carbon/Text/CString.h"
#include "SecurityTestTools.h"

using namespace securitytest;

namespace {

CMemBuffer BufferOf(const std::vector<unsigned char>& bytes) {
    CMemBuffer buffer;
    if (!bytes.empty()) buffer.AddToBuffer(static_cast<unsigned long>(bytes.size()), bytes.data());
    return buffer;
}

std::vector<unsigned char> BytesOf(const CMemBuffer& buffer) {
    const auto* data = static_cast<const unsigned char*>(buffer.GetBufferData());
    return data ? std::vector<unsigned char>(data, data + buffer.GetBufferSize()) : std::vector<unsigned char>();
}

CString Text(const std::string& text) { return CString(text.c_str(), static_cast<long>(text.size()), kCFStringEncodingUTF8); }

// One RSA key pair made by openssl for the whole suite, and signatures made
// by `openssl dgst` over messages the tests choose.
class CCryptoRSATest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sFolder = new TempFolder();
        bool ok = false;
        RunCommand("openssl genrsa -out '" + sFolder->File("key.pem") + "' 2048 2>/dev/null", &ok);
        ASSERT_TRUE(ok) << "openssl genrsa failed";
        RunCommand("openssl rsa -in '" + sFolder->File("key.pem") + "' -pubout -outform DER -out '" +
                       sFolder->File("public.der") + "' 2>/dev/null",
                   &ok);
        ASSERT_TRUE(ok);
        RunCommand("openssl rsa -in '" + sFolder->File("key.pem") + "' -RSAPublicKey_out -outform DER -out '" +
                       sFolder->File("pkcs1.der") + "' 2>/dev/null",
                   &ok);
        ASSERT_TRUE(ok);
        RunCommand("openssl genrsa -out '" + sFolder->File("other.pem") + "' 2048 2>/dev/null", &ok);
        ASSERT_TRUE(ok);
        // The key as the content manager holds it: Base64 text in 64-character lines.
        sPublicKeyBase64 = RunCommand("openssl base64 -in '" + sFolder->File("public.der") + "'", &ok);
        ASSERT_TRUE(ok);
    }
    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }

    static std::vector<unsigned char> Sign(const std::string& message, const std::string& digest = "sha1",
                                           const std::string& key = "key.pem") {
        static int count = 0;
        const std::string name = "message" + std::to_string(++count);
        EXPECT_TRUE(WriteFile(sFolder->File(name), message.data(), message.size()));
        bool ok = false;
        RunCommand("openssl dgst -" + digest + " -sign '" + sFolder->File(key) + "' -out '" + sFolder->File(name + ".sig") +
                       "' '" + sFolder->File(name) + "'",
                   &ok);
        EXPECT_TRUE(ok);
        return ReadFile(sFolder->File(name + ".sig"));
    }

    static CMemBuffer Message(const std::string& text) {
        return BufferOf(std::vector<unsigned char>(text.begin(), text.end()));
    }

    // A verifier set up the way the content manager does it.
    static CCryptoRSA Verifier() {
        CCryptoRSA rsa;
        CMemBuffer key;
        EXPECT_TRUE(CCrypto::DecodeBase64(Text(sPublicKeyBase64), key));
        rsa.SetKey(key);
        rsa.SetPaddingMode(kCryptoPaddingPKCS1);
        return rsa;
    }

    static TempFolder* sFolder;
    static std::string sPublicKeyBase64;
};

TempFolder* CCryptoRSATest::sFolder = nullptr;
std::string CCryptoRSATest::sPublicKeyBase64;

}  // namespace

TEST_F(CCryptoRSATest, KeyDecodedFromBase64IsTheDerKey) {
    CCryptoRSA rsa = Verifier();
    EXPECT_EQ(BytesOf(rsa.GetKey()), ReadFile(sFolder->File("public.der")));
    EXPECT_EQ(rsa.GetPaddingMode(), kCryptoPaddingPKCS1);
    EXPECT_EQ(CCryptoRSA().GetPaddingMode(), kCryptoPaddingNone);
    EXPECT_EQ(CCryptoRSA().GetKey().GetBufferSize(), 0u);
}

TEST_F(CCryptoRSATest, VerifiesOpensslSignatures) {
    const std::string json = "{\"products\":[{\"id\":\"pack1\",\"price\":\"4.99\"}]}";
    const auto signature = Sign(json);
    ASSERT_EQ(signature.size(), 256u);
    CCryptoRSA rsa = Verifier();
    EXPECT_TRUE(rsa.Verify(BufferOf(signature), Message(json)));
    // Called through the base class's object as the manager does.
    CCrypto& base = rsa;
    EXPECT_TRUE(static_cast<CCryptoRSA&>(base).Verify(BufferOf(signature), Message(json)));

    const auto emptySignature = Sign("");
    EXPECT_TRUE(rsa.Verify(BufferOf(emptySignature), CMemBuffer()));
}

TEST_F(CCryptoRSATest, RefusesWhatDoesNotMatch) {
    const std::string json = "{\"products\":[]}";
    const auto signature = Sign(json);
    CCryptoRSA rsa = Verifier();

    std::string changedMessage = json;
    changedMessage[3] ^= 0x01;
    EXPECT_FALSE(rsa.Verify(BufferOf(signature), Message(changedMessage)));

    for (std::size_t at : {std::size_t{0}, std::size_t{128}, std::size_t{255}}) {
        auto changedSignature = signature;
        changedSignature[at] ^= 0x80;
        EXPECT_FALSE(rsa.Verify(BufferOf(changedSignature), Message(json))) << "byte " << at;
    }

    // The right key under SHA-256, or another key under SHA-1.
    EXPECT_FALSE(rsa.Verify(BufferOf(Sign(json, "sha256")), Message(json)));
    EXPECT_FALSE(rsa.Verify(BufferOf(Sign(json, "sha1", "other.pem")), Message(json)));

    // A signature one byte short shifts the split between signature and message.
    auto shortSignature = signature;
    shortSignature.pop_back();
    EXPECT_FALSE(rsa.Verify(BufferOf(shortSignature), Message(json)));
    // Fewer bytes in all than the modulus holds.
    EXPECT_FALSE(rsa.Verify(BufferOf(std::vector<unsigned char>(signature.begin(), signature.begin() + 100)),
                            CMemBuffer()));
    EXPECT_FALSE(rsa.Verify(CMemBuffer(), CMemBuffer()));
}

TEST_F(CCryptoRSATest, RefusesKeysThatDoNotDecode) {
    const std::string json = "{}";
    const auto signature = Sign(json);

    CCryptoRSA noKey;
    EXPECT_FALSE(noKey.Verify(BufferOf(signature), Message(json)));

    // PKCS #1 RSAPublicKey is not the SubjectPublicKeyInfo form.
    CCryptoRSA pkcs1;
    pkcs1.SetKey(BufferOf(ReadFile(sFolder->File("pkcs1.der"))));
    EXPECT_FALSE(pkcs1.Verify(BufferOf(signature), Message(json)));

    auto der = ReadFile(sFolder->File("public.der"));
    CCryptoRSA truncated;
    truncated.SetKey(BufferOf(std::vector<unsigned char>(der.begin(), der.begin() + der.size() / 2)));
    EXPECT_FALSE(truncated.Verify(BufferOf(signature), Message(json)));

    CCryptoRSA garbage;
    garbage.SetKey(Message("not a key at all"));
    EXPECT_FALSE(garbage.Verify(BufferOf(signature), Message(json)));
}

TEST(CCryptoTest, SetKeyCopiesTheBytes) {
    CMemBuffer key;
    key.AddToBuffer(4, "abcd");
    CCrypto crypto;
    crypto.SetKey(key);
    static_cast<char*>(key.GetBufferData())[0] = 'z';
    ASSERT_EQ(crypto.GetKey().GetBufferSize(), 4u);
    EXPECT_EQ(std::memcmp(crypto.GetKey().GetBufferData(), "abcd", 4), 0);
}

// Base64 texts written by Python's encoder for random bytes of its own: in
// one line, in 64- and 76-character lines, with CR LF; each decodes to the bytes.
TEST(CCryptoTest, DecodeBase64MatchesPython) {
    bool ok = false;
    const std::string lines = RunCommand(
        "python3 -c \"import base64, random\n"
        "random.seed(5)\n"
        "for size in (0, 1, 2, 3, 4, 47, 48, 49, 294, 1000):\n"
        "    d = bytes(random.getrandbits(8) for _ in range(size))\n"
        "    b = base64.b64encode(d).decode()\n"
        "    forms = (b, '\\n'.join(b[i:i + 64] for i in range(0, len(b), 64)), base64.encodebytes(d).decode(),"
        " '\\r\\n'.join(b[i:i + 64] for i in range(0, len(b), 64)))\n"
        "    print(' '.join(['=' + d.hex()] + ['=' + t.encode().hex() for t in forms]))\"",
        &ok);
    ASSERT_TRUE(ok);
    std::istringstream input(lines);
    std::string line;
    int sizes = 0;
    while (std::getline(input, line)) {
        std::istringstream fields(line);
        std::string expectedHex, form;
        fields >> expectedHex;
        const auto expected = FromHex(expectedHex.substr(1));
        int forms = 0;
        while (fields >> form) {
            const auto encoded = FromHex(form.substr(1));
            CMemBuffer buffer;
            ASSERT_TRUE(CCrypto::DecodeBase64(Text(std::string(encoded.begin(), encoded.end())), buffer));
            EXPECT_EQ(BytesOf(buffer), expected) << expected.size() << " form " << forms;
            ++forms;
        }
        EXPECT_EQ(forms, 4);
        ++sizes;
    }
    EXPECT_EQ(sizes, 10);
}

TEST(CCryptoTest, DecodeBase64ReplacesTheBuffer) {
    CMemBuffer buffer;
    buffer.AddToBuffer(5, "stale");
    ASSERT_TRUE(CCrypto::DecodeBase64(Text("aGk="), buffer));
    EXPECT_EQ(BytesOf(buffer), (std::vector<unsigned char>{'h', 'i'}));
    // Characters outside the alphabet, non-ASCII ones included, are skipped.
    ASSERT_TRUE(CCrypto::DecodeBase64(Text("a G\u00e9k\t=\n"), buffer));
    EXPECT_EQ(BytesOf(buffer), (std::vector<unsigned char>{'h', 'i'}));
    ASSERT_TRUE(CCrypto::DecodeBase64(Text(""), buffer));
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
}
