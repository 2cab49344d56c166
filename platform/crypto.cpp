/*
 * Encrypts and decrypts byte strings with AES-256-CBC, converts them to and from Base64 and takes
 * their MD5 digest, through OpenSSL's EVP calls. Both cipher directions run through one routine,
 * which derives the key and vector afresh on each call, so no state is kept between calls. A
 * cipher or Base64 decoding failure comes back as an empty optional.
 */
#include "platform/crypto.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace platform::crypto {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes_of(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::optional<std::string> run_cipher(std::string_view input, std::string_view pass_phrase, bool encrypting) {
    Key key;
    Iv iv;
    derive_key(pass_phrase, key, iv);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                                  encrypting ? 1 : 0) != 1)
        return std::nullopt;
    // Padding can add a whole block: 16 bytes of plain text become 32, so the buffer has one block
    // to spare and is cut to the real length at the end.
    std::string out(input.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0, last = 0;
    // The final call writes behind what the update wrote. On decryption it also checks the
    // padding, which is where a wrong key usually shows.
    if (EVP_CipherUpdate(ctx.get(), dst, &written, bytes_of(input), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(written + last));
    return out;
}

}  // namespace

void derive_key(std::string_view pass_phrase, Key& key, Iv& iv) {
    key.fill(0);
    iv.fill(0);
    std::copy_n(pass_phrase.begin(), std::min(pass_phrase.size(), key.size()), key.begin());
}

std::optional<std::string> encrypt(std::string_view plain, std::string_view pass_phrase) {
    return run_cipher(plain, pass_phrase, true);
}

std::optional<std::string> decrypt(std::string_view cipher, std::string_view pass_phrase) {
    return run_cipher(cipher, pass_phrase, false);
}

std::string base64_encode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the zero byte
    // EVP_EncodeBlock appends: 4 bytes need 4 * 2 + 1 = 9, cut to 8 below.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes_of(bytes),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') padding++;
    // "=" belongs only at the end; EVP_DecodeBlock rejects every other stray character.
    if (text.substr(0, text.size() - padding).find('=') != std::string_view::npos) return std::nullopt;
    std::string out(3 * text.size() / 4 + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes_of(text),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as decoded zero bytes: "QQ==" gives n = 3, and taking off
    // its two signs leaves the 1 real byte.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

std::string md5_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace platform::crypto
