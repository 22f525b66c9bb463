/*
 * Tests Sha256Hex against published digests, given as lowercase hex, and tests that FileSha256Hex
 * gives nullopt for a path that cannot be read. The table runs as one parameterized test per case.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/Sha256.h"

namespace qv::cli {
namespace {

struct DigestCase {
    const char* name;
    std::string bytes;
    const char* digest;
};

// The published test vectors, and lengths on both sides of where the padding needs a second
// block.
const DigestCase kDigests[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"MillionA", std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"FiftyFiveA", std::string(55, 'a'),
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"SixtyFourA", std::string(64, 'a'),
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
};

class Sha256Digest : public ::testing::TestWithParam<DigestCase> {};

// 55 bytes is the most that fits one 64-byte block together with the 0x80 byte and the 8-byte
// length (55 + 1 + 8 = 64). At 64 bytes the padding needs a second block.
TEST_P(Sha256Digest, IsTheKnownOne) {
    EXPECT_EQ(Sha256Hex(GetParam().bytes), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Sha256Digest, ::testing::ValuesIn(kDigests),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(Sha256File, AMissingFileHasNoDigest) {
    // A missing file yields nullopt, not the digest of empty input.
    EXPECT_EQ(FileSha256Hex("no-such-dir/no-such-file.ini"), std::nullopt);
}

}  // namespace
}  // namespace qv::cli
