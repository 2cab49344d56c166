// AES-256-CBC with a pass phrase, Base64 and MD5. Texts here are byte strings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

using Key = std::array<unsigned char, 32>;
using Iv = std::array<unsigned char, 16>;

// The one place the pass phrase becomes a key and an initialisation vector: the key is the phrase's bytes
// cut to 32 or padded with zero bytes to 32, the vector is 16 zero bytes, and there is no salt.
void derive_key(std::string_view pass_phrase, Key& key, Iv& iv);

// AES-256-CBC with PKCS#7 padding; nothing when the cipher fails (a wrong key or a cut text on decrypt).
std::optional<std::string> encrypt(std::string_view plain, std::string_view pass_phrase);
std::optional<std::string> decrypt(std::string_view cipher, std::string_view pass_phrase);

// Standard Base64: "+" and "/", "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);
// Nothing when the text is not padded Base64.
std::optional<std::string> base64_decode(std::string_view text);

// The MD5 digest as 32 lower-case hex digits.
std::string md5_hex(std::string_view bytes);

}  // namespace platform::crypto
