// Results never depend on the host's locale: a client that has switched its C and C++ locales
// to one with a decimal comma still gets '1.5' read as one and a half, and 'a=1,5' as two
// expressions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <locale>
#include <string>

#include "cases.h"
#include "exports.h"
#include "table_runner.h"
#include "vorma32.h"

namespace {

class HostLocale : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* name = GetParam();
    if (std::setlocale(LC_ALL, name) == nullptr) {
      if (geteuid() == 0)
        FAIL() << "locale " << name << " is missing although the setup ran as root";
      GTEST_SKIP() << "locale " << name << " is not installed; as root: add '" << name
                   << " UTF-8' to /etc/locale.gen and run locale-gen";
    }
    std::locale::global(std::locale(name));
    // Without a decimal comma in force the rest would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
  }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
};

TEST_P(HostLocale, EveryCaseTableGivesItsResults) {
  for (const cases::Table& table : cases::kTables) cases::expect_table(table);
}

TEST_P(HostLocale, CommaStaysTheCommaOperator) {
  vorma::reset_state();
  const vorma::Value both = vorma::evaluate_text("a=1,5").value;
  ASSERT_EQ(both.kind, vorma::Kind::integer);
  EXPECT_EQ(both.integer, 5);
  const vorma::Value a = vorma::evaluate_text("a").value;
  ASSERT_EQ(a.kind, vorma::Kind::integer);
  EXPECT_EQ(a.integer, 1);
  EXPECT_EQ(Expres("a=1,5"), 5.0);
  EXPECT_EQ(Expres("a*10"), 10.0);
  EXPECT_EQ(Expres("1.5*2"), 3.0);
  EXPECT_EQ(Chkexpr("1,5e-1"), 0);
  EXPECT_EQ(Expres("1,5e-1"), 0.5);
}

INSTANTIATE_TEST_SUITE_P(DecimalComma, HostLocale, testing::Values("de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& row) {
                           std::string name = row.param;
                           for (char& c : name) {
                             if (c == '.' || c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
