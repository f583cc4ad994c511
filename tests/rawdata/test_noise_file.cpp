// The noise result file: its text and CSV forms against golden files, in the C locale and under a
// locale whose decimal mark is a comma; which form a name gets; the values written as "%0.2lf".

#include "CommaLocale.h"

#include "rawdata/noise/NoiseResultFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace rawtest {
namespace {

using namespace rawdata;

// Binary mode keeps the CR LF line ends, which a text-mode read may change on some platforms. A
// file that cannot be opened gives an empty string, not an error.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(RAWDATA_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

NoiseResult MutualResult() {
    NoiseResult r;
    r.tx = 2;
    r.rx = 3;
    r.noise[0][0] = 2.0f;
    r.noise[0][1] = 0.5f;
    r.noise[0][2] = 12.345f;
    r.noise[1][0] = 0.0f;
    // The nearest float to 1.005 lies just below it and is written 1.00, while the one for 12.345
    // lies just above and becomes 12.35.
    r.noise[1][1] = 1.005f;
    r.noise[1][2] = 3.14159f;
    r.noise[2][0] = 99.0f;  // beyond the used rows: not written
    r.maximum = 12.345f;
    r.average = 3.1651652f;
    r.minimum = 0.0f;
    return r;
}

NoiseResult SelfCapResult() {
    NoiseResult r;
    r.selfCap = true;
    r.tx = 2;
    r.rx = 3;
    r.scapCount = 4;
    // Only the first scapCount values belong to the result: (0.25 + 7.5 + 0 + 100) / 4 = 26.9375.
    // The fifth, 55, lies beyond the count.
    r.scapNoise = {0.25f, 7.5f, 0.0f, 100.0f, 55.0f};
    r.maximum = 100.0f;
    r.average = 26.9375f;
    r.minimum = 0.0f;
    return r;
}

struct GoldenRow {
    const char* fixture;
    // A function rather than a stored result, so each use builds a fresh one.
    NoiseResult (*result)();
    NoiseFileForm form;
};

const GoldenRow kGolden[] = {
    {"noise_result.txt", MutualResult, NoiseFileForm::Text},
    {"noise_result.csv", MutualResult, NoiseFileForm::Csv},
    {"noise_result_scap.txt", SelfCapResult, NoiseFileForm::Text},
    {"noise_result_scap.csv", SelfCapResult, NoiseFileForm::Csv},
};

TEST(NoiseResultFile, BothFormsMatchTheirGoldenFiles) {
    for (const auto& row : kGolden) {
        SCOPED_TRACE(row.fixture);
        const std::string golden = Fixture(row.fixture);
        // Stops at a missing or empty fixture, before the comparison reports a confusing
        // difference.
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(FormatNoiseResult(row.result(), row.form), golden);
    }
}

TEST(NoiseResultFile, ACommaDecimalLocaleChangesNoByte) {
    // The locale lasts as long as this object, so it has to stay in scope through the last
    // comparison.
    const ScopedCommaLocale comma;
    if (!comma.Active()) {
        GTEST_SKIP() << "no locale with a decimal comma could be had for the C library";
    }
    char printed[16] = {};
    std::snprintf(printed, sizeof printed, "%0.2lf", 2.0);
    // Without this check the test could pass while printf still wrote a point, and prove nothing.
    ASSERT_STREQ(printed, "2,00") << "the locale is in force";
    for (const auto& row : kGolden) {
        SCOPED_TRACE(row.fixture);
        EXPECT_EQ(FormatNoiseResult(row.result(), row.form), Fixture(row.fixture));
    }
    EXPECT_EQ(FixedTwo(2.0), "2.00");
}

// Only the end of the path decides: ".txt" inside a directory name or before another suffix does
// not count, and everything else, even a name without a suffix, gets CSV.
TEST(NoiseResultFile, TheTextFormIsForTxtInAnyCase) {
    const struct {
        const char* path;
        NoiseFileForm form;
    } rows[] = {
        {"/tmp/noise.txt", NoiseFileForm::Text},    {"/tmp/NOISE.TXT", NoiseFileForm::Text},
        {"/tmp/noise.Txt", NoiseFileForm::Text},    {"/tmp/noise.csv", NoiseFileForm::Csv},
        {"/tmp/noise.CSV", NoiseFileForm::Csv},     {"/tmp/noise", NoiseFileForm::Csv},
        {"/tmp/noise.txt.bak", NoiseFileForm::Csv}, {"/tmp/a.txt/noise", NoiseFileForm::Csv},
        {"/tmp/noise.text", NoiseFileForm::Csv},    {".txt", NoiseFileForm::Text},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NoiseFileFormFor(row.path), row.form) << row.path;
    }
}

TEST(NoiseResultFile, ValuesAreWrittenAsTheCLocalesTwoDecimals) {
    // 0.125 and 0.375 are exact in binary and so true ties at two decimals; 99.995f lies just
    // above its decimal value and carries over to 100.00.
    for (const float v :
         {0.0f, 2.0f, 0.125f, 0.375f, 1.005f, 2.675f, 12.345f, 65535.0f, 0.004999f, 99.995f}) {
        char expected[64] = {};
        // The expected text comes from the C library itself, so this holds only while the numeric
        // locale uses a point.
        std::snprintf(expected, sizeof expected, "%0.2lf", static_cast<double>(v));
        EXPECT_EQ(FixedTwo(static_cast<double>(v)), expected) << v;
    }
}

}  // namespace
}  // namespace rawtest
