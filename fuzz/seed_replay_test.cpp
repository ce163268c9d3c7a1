// The committed seeds of every fuzz target, replayed through the same target
// functions in the ordinary builds (plain and ASan+UBSan): the harnesses stay
// compiled and the seeds keep their invariants without clang. A target that
// breaks an invariant ends the process, which fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/Targets.h"

namespace {

using Target = int (*)(const std::uint8_t*, std::size_t);

struct Corpus {
    const char* name;
    Target target;
};

void PrintTo(const Corpus& corpus, std::ostream* os) { *os << corpus.name; }

class SeedReplay : public ::testing::TestWithParam<Corpus> {};

TEST_P(SeedReplay, EverySeedKeepsTheInvariants) {
    const std::filesystem::path dir = std::filesystem::path(TREL_FUZZ_CORPUS_DIR) / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    ASSERT_FALSE(seeds.empty()) << dir;
    for (const std::filesystem::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        // A broken invariant ends the process: name the seed first.
        std::fprintf(stderr, "replaying %s\n", seed.string().c_str());
        std::fflush(stderr);
        std::ifstream in(seed, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

const Corpus kTargets[] = {
#include "TargetTable.inc"
};

INSTANTIATE_TEST_SUITE_P(Targets, SeedReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Corpus>& info) { return std::string(info.param.name); });

}  // namespace
