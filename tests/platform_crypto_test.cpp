// AES-256-CBC against the OpenSSL command line, and the Base64 and MD5 reference vectors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/crypto.hpp"
#include "support/run_program.hpp"
#include "support/service_fixture.hpp"
#include "support/sound_files.hpp"

namespace crypto = platform::crypto;

namespace {

class CryptoTest : public test_support::ServiceTest {
  protected:
    // Runs a program with its arguments (no shell); true when it exits with status 0.
    static bool run(std::vector<std::string> args) {
        return harness::run_command(std::move(args)).status == 0;
    }
    // Writes each byte as two separate nibbles, so 0x0a comes out as 0a; streaming the whole byte
    // as one number would drop the leading zero and shorten the key given to -K.
    static std::string hex(const unsigned char* bytes, size_t n) {
        std::ostringstream out;
        for (size_t i = 0; i < n; ++i) out << std::hex << (bytes[i] >> 4) << (bytes[i] & 15);
        return out.str();
    }
    // Binary mode keeps cipher bytes as they are on disk. An empty or unopened file gives an empty
    // string.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        return data.str();
    }
};

TEST_F(CryptoTest, EncryptionMatchesTheOpensslCommandLine) {
    // The texts sit around the 16-byte block: 0 bytes encrypt to 16, exactly 16 to 32, and 1000 to
    // 1008. The phrases are shorter than, equal to and longer than the 32 bytes a key holds.
    struct Case {
        std::string plain, pass;
    } cases[] = {
        {"hello", "secret"},
        {"", "k"},
        {"exactly16bytes!!", "a pass phrase of exactly 32 byte"},
        {"{\"aid\":\"1234\",\"ts\":1700000000}", "a pass phrase longer than thirty-two bytes is cut"},
        {"gr\xc3\xbc\xc3\x9f dich, \xe2\x98\x83", ""},
        {std::string(1000, 'z'), "\x01\x02\x03"},
    };
    int n = 0;
    for (auto& c : cases) {
        crypto::Key key;
        crypto::Iv iv;
        crypto::derive_key(c.pass, key, iv);
        // The number goes up only after the second name is built, so plain0 pairs with cipher0.
        std::string in = root_ + "/plain" + std::to_string(n), out = root_ + "/cipher" + std::to_string(n++);
        ASSERT_TRUE(test_support::write_file(in, c.plain));
        // -K and -iv hand over the derived key and vector as they are, so the tool derives nothing
        // from a phrase and both sides encrypt with the same bytes.
        ASSERT_TRUE(run({"openssl", "enc", "-aes-256-cbc", "-K", hex(key.data(), key.size()), "-iv",
                         hex(iv.data(), iv.size()), "-nosalt", "-in", in, "-out", out}))
            << c.plain;
        auto mine = crypto::encrypt(c.plain, c.pass);
        ASSERT_TRUE(mine) << c.plain;
        EXPECT_EQ(*mine, slurp(out)) << c.plain;
        // Padding adds 1 to 16 bytes, so the result is whole blocks and longer than the text even
        // when the text already fills its last block.
        EXPECT_EQ(mine->size() % 16, 0u);
        EXPECT_GT(mine->size(), c.plain.size());
        EXPECT_EQ(crypto::decrypt(*mine, c.pass), c.plain);
    }
    // The key is the phrase cut to 32 bytes: what follows makes no difference.
    EXPECT_EQ(crypto::encrypt("x", std::string(32, 'p') + "tail"),
              crypto::encrypt("x", std::string(32, 'p')));
    // The text is 17 bytes long, one more than a block.
    EXPECT_FALSE(crypto::decrypt("not a whole block", "k"));
}

TEST_F(CryptoTest, Base64AndMd5MatchTheReferenceVectors) {
    // Sixty bytes make 20 groups of three, hence 20 times YWFh: 80 characters, past the 64 or 76
    // at which common encoders break lines.
    std::string sixty_a(60, 'a'), twenty_ywfh;
    for (int i = 0; i < 20; ++i) twenty_ywfh += "YWFh";
    struct Case {
        std::string bytes, base64;
    } b64[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"\xfb\xff", "+/8="},
               {sixty_a, twenty_ywfh}};  // no line breaks however long
    for (auto& c : b64) {
        EXPECT_EQ(crypto::base64_encode(c.bytes), c.base64);
        EXPECT_EQ(crypto::base64_decode(c.base64), c.bytes) << c.base64;
    }
    // In turn: a group one character short, too much padding, a trailing newline, data after a
    // padded group, a character outside the alphabet, and padding before data.
    for (const char* bad : {"Zg=", "Z===", "Zm9v\n", "Zg==Zg==", "Zm9$", "Z=g="})
        EXPECT_FALSE(crypto::base64_decode(bad)) << bad;

    struct Digest {
        const char* text;
        const char* md5;
    } md5[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
               {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"}};
    for (auto& d : md5) EXPECT_EQ(crypto::md5_hex(d.text), d.md5) << d.text;
}

}  // namespace
