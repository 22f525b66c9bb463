/*
 * Computes SHA-256 through OpenSSL's EVP interface and writes the digest as lower-case hex, either
 * for bytes in memory or for a file read in 64 KiB chunks. Both go through one template that owns
 * the digest context and hands the caller's feed a callable for each update, so init, the feed's
 * updates and final run in that order. Any failing step gives no digest.
 */
#include "cli/Sha256.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

namespace qv::cli {

namespace {

// The digest of what `feed` hands to the update; nothing when OpenSSL or the feed fails.
template <typename Feed>
std::optional<std::string> digestOf(Feed feed) {
    // The unique_ptr frees the context with EVP_MD_CTX_free on every return path, the early
    // failures included.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    const auto update = [&](const char* data, std::size_t size) {
        return EVP_DigestUpdate(context.get(), data, size) == 1;
    };
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Final runs only when the feed reported that all its updates succeeded; a false from the feed
    // drops the digest.
    if (!feed(update) || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return std::nullopt;
    }
    std::string hex;
    // length is the size OpenSSL reports for the digest, 32 bytes for SHA-256, so the loop writes
    // 64 hex digits.
    for (unsigned int i = 0; i < length; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(digest[i]));
        hex += digits;
    }
    return hex;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    const auto digest =
        digestOf([&](const auto& update) { return update(bytes.data(), bytes.size()); });
    // A failure inside OpenSSL comes out as an empty string, not as an error.
    return digest.value_or(std::string());
}

std::optional<std::string> FileSha256Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return digestOf([&](const auto& update) {
        std::array<char, 64 * 1024> chunk{};
        // The last read usually falls short and sets failbit with eofbit, but gcount still holds
        // the bytes it got, so that tail is hashed before the loop ends.
        while (in) {
            in.read(chunk.data(), chunk.size());
            if (in.gcount() > 0 && !update(chunk.data(), static_cast<std::size_t>(in.gcount()))) {
                return false;
            }
        }
        // Only badbit counts as a read failure; the failbit set at the end of the file is
        // expected.
        return !in.bad();
    });
}

}  // namespace qv::cli
