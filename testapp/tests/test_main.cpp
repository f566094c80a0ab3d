// The form needs a QApplication; the offscreen platform lets it run without a display, also
// when the test list is read at build time. Without a runtime folder of its own, Qt warns and
// makes one under /tmp that stays behind; the tests get a private one that goes with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <optional>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::optional<QTemporaryDir> runtime;  // made readable by its owner only, as Qt requires
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.emplace().isValid())
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
