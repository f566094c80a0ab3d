// Where the program looks for the library: beside itself first, then in ../lib as installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library_binding.h"

namespace {

// Each test gets a new temporary root with empty bin and lib folders, where bin plays the
// program's folder. The tree is deleted with the fixture.
class LibraryBindingTest : public testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the shell or left by an earlier test would replace the whole search
    // list.
    qunsetenv("VORMA32_LIBRARY");
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(root_.path()).mkpath("lib"));
  }

  // The folder must already exist and hold no file of that name, as QFile::copy neither creates
  // folders nor overwrites.
  QString place_library(const char* folder, const char* file = "libVORMA32.so") {
    const QString copy = root_.filePath(QStringLiteral("%1/%2").arg(folder, file));
    EXPECT_TRUE(QFile::copy(VORMA32_LIBRARY_FILE, copy)) << qPrintable(copy);
    return copy;
  }

  QString bin() const { return root_.filePath("bin"); }

  QTemporaryDir root_;
};

// With bin empty the search has to move on to lib. Paths are compared as strings, so loaded_file
// must not read bin/../lib.
TEST_F(LibraryBindingTest, InstalledLayoutFindsTheLibraryInLibBesideBin) {
  const QString installed = place_library("lib");
  const vormapp::LibraryBinding binding = vormapp::bind_library(bin());
  ASSERT_TRUE(binding.bound()) << qPrintable(binding.problem);
  EXPECT_EQ(binding.loaded_file, installed);
  EXPECT_EQ(binding.expres("2^3+1"), 9.0);
  EXPECT_EQ(binding.chkexpr("1/0"), -1);
}

// The suffix .2 has to match VORMA32_SONAME, the only versioned name searched for.
TEST_F(LibraryBindingTest, RuntimeOnlyInstallIsFoundUnderTheVersionedName) {
  const QString installed = place_library("lib", "libVORMA32.so.2");
  const vormapp::LibraryBinding binding = vormapp::bind_library(bin());
  ASSERT_TRUE(binding.bound()) << qPrintable(binding.problem);
  EXPECT_EQ(binding.loaded_file, installed);
}

// Both copies can load, so the order of the candidates alone decides.
TEST_F(LibraryBindingTest, TheCopyBesideTheProgramComesFirst) {
  place_library("lib");
  const QString beside = place_library("bin");
  const vormapp::LibraryBinding binding = vormapp::bind_library(bin());
  ASSERT_TRUE(binding.bound()) << qPrintable(binding.problem);
  EXPECT_EQ(binding.loaded_file, beside);
}

// The copy in bin would bind if the search fell back to it, while the elsewhere folder is never
// created.
TEST_F(LibraryBindingTest, NamedFileIsTheOnlyOneTried) {
  place_library("bin");
  const QString named = root_.filePath("elsewhere/libVORMA32.so");
  qputenv("VORMA32_LIBRARY", QFile::encodeName(named));
  EXPECT_EQ(vormapp::library_candidates(bin()), QStringList{named});
  const vormapp::LibraryBinding binding = vormapp::bind_library(bin());
  EXPECT_FALSE(binding.bound());
  EXPECT_TRUE(binding.problem.contains(named)) << qPrintable(binding.problem);
}

TEST_F(LibraryBindingTest, LibraryWithNeitherFunctionIsReportedForBoth) {
  qputenv("VORMA32_LIBRARY", WITHOUT_FUNCTIONS_FILE);
  const vormapp::LibraryBinding binding = vormapp::bind_library(bin());
  EXPECT_FALSE(binding.bound());
  // One report names both functions, so a failed lookup of ExpresA must not skip the lookup of
  // ChkexprA.
  EXPECT_TRUE(binding.problem.contains("no function ExpresA and no function ChkexprA"))
      << qPrintable(binding.problem);
}

TEST_F(LibraryBindingTest, FileThatIsNoLibraryIsReportedWithTheLoadersReason) {
  QFile junk(root_.filePath("bin/libVORMA32.so"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a shared object\n");
  // Closing flushes the buffered text, so the loader finds it on disk.
  junk.close();
  qputenv("VORMA32_LIBRARY", QFile::encodeName(junk.fileName()));
  const vormapp::LibraryBinding binding = vormapp::bind_library(bin());
  EXPECT_FALSE(binding.bound());
  EXPECT_TRUE(binding.problem.contains(junk.fileName())) << qPrintable(binding.problem);
  // The file exists, so the wording for an absent file would mislead the user.
  EXPECT_FALSE(binding.problem.contains("no such file")) << qPrintable(binding.problem);
}

}  // namespace
