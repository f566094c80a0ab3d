// Replays the inputs the fuzzer found: each must give, text by text, what its table says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fuzz_findings.h"
#include "table_runner.h"

namespace cases {
// Names the table in test names and messages instead of dumping its bytes.
inline void PrintTo(const Table& table, std::ostream* os) { *os << table.name; }
}  // namespace cases

namespace {

class FuzzFindings : public testing::TestWithParam<cases::Table> {};

TEST_P(FuzzFindings, ReplayGivesTheRecordedResults) { cases::expect_table(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Replay, FuzzFindings, testing::ValuesIn(fuzz_findings::kTables),
                         [](const testing::TestParamInfo<cases::Table>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
