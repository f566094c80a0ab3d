// The real form, clicked through its real button, with the real library loaded by file name
// from beside the test program. Each test runs in a fresh process, so the library starts with
// its four free variable slots: run them through ctest (or one --gtest_filter at a time).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <clocale>
#include <string>

#include "form1.h"

namespace {

struct RowShown {
  const char* length;
  const char* value;
  const char* verdict;
};

class Form1Test : public testing::Test {
 protected:
  void SetUp() override {
    qunsetenv("VORMA32_LIBRARY");
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  template <typename Widget>
  Widget* control(const char* array, int index) {
    const QString name = QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
    auto* widget = form_.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << qPrintable(name);
    return widget;
  }

  std::string label(const char* array, int index) {
    return control<QLabel>(array, index)->text().toStdString();
  }

  void type_text(int index, const QString& text) {
    QLineEdit* edit = control<QLineEdit>("Text1", index);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    ASSERT_EQ(edit->text(), text);
  }

  void click() {
    auto* button = form_.findChild<QPushButton*>("Command2");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  void expect_row(int index, RowShown expected) {
    EXPECT_EQ(label("Label6", index), expected.length) << "row " << index;
    EXPECT_EQ(label("Label2", index), expected.value) << "row " << index;
    EXPECT_EQ(label("Label4", index), expected.verdict) << "row " << index;
  }

  QMessageBox* message() { return form_.findChild<QMessageBox*>("LibraryMessage"); }

  vormapp::Form1 form_;
};

// Other programs and tests reach the controls by their form names, Text1_0 to Label6_2.
TEST_F(Form1Test, ControlsCarryTheirFormNamesAndStayInsideTheirFrames) {
  EXPECT_EQ(form_.objectName(), "Form1");
  EXPECT_EQ(form_.windowTitle(), "VORMA Test");
  EXPECT_EQ(form_.size(), QSize(313, 322));
  auto* button = form_.findChild<QPushButton*>("Command2");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Test dll file");
  EXPECT_EQ(button->geometry(), QRect(96, 288, 97, 25));
  for (int i = 0; i < 3; ++i) {
    auto* frame = form_.findChild<QFrame*>(QStringLiteral("Frame%1").arg(i + 1));
    ASSERT_NE(frame, nullptr) << "row " << i;
    EXPECT_TRUE(form_.rect().contains(frame->geometry())) << "row " << i;
    QLineEdit* text = control<QLineEdit>("Text1", i);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->parentWidget(), frame);
    EXPECT_TRUE(frame->rect().contains(text->geometry())) << "row " << i;
    for (const char* array : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
      QLabel* label = control<QLabel>(array, i);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->parentWidget(), frame) << array << " row " << i;
      EXPECT_TRUE(frame->rect().contains(label->geometry())) << array << " row " << i;
      EXPECT_TRUE(label->font().bold()) << array;
    }
    EXPECT_EQ(label("Label1", i), "Value is:");
    EXPECT_EQ(label("Label3", i), "Is Numeric express?");
    EXPECT_EQ(label("Label5", i), "Length is:");
  }
}

TEST_F(Form1Test, FirstClickShowsTheInitialTextsRows) {
  for (int i = 0; i < 3; ++i) expect_row(i, {"", "", ""});
  click();
  expect_row(0, {"21", "7", "True"});
  expect_row(1, {"52", "51.2", "True"});
  expect_row(2, {"48", "51.2", "True"});
  EXPECT_EQ(message(), nullptr);
}

TEST_F(Form1Test, FocusedButtonIsClickedByEnterAndBySpace) {
  auto* button = form_.findChild<QPushButton*>("Command2");
  ASSERT_NE(button, nullptr);
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Return);
  expect_row(0, {"21", "7", "True"});
  type_text(0, "a*2");
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  expect_row(0, {"3", "246", "True"});
}

TEST_F(Form1Test, LaterClicksSeeTheVariablesOfEarlierOnes) {
  click();
  click();
  expect_row(1, {"52", "51.2", "True"});
  type_text(0, "a*2+aae-b");  // a = 123, aae = b = 49.2
  click();
  expect_row(0, {"9", "246", "True"});
  type_text(2, "b=b+1, b");  // runs twice per click: once for the value, once for the verdict
  click();
  expect_row(2, {"8", "50.2", "True"});
  click();
  expect_row(2, {"8", "52.2", "True"});
}

// After the first click three of the four free slots hold a, aae and b: one more new name
// fits, the next is refused, and from then on every text that brings a new name fails.
TEST_F(Form1Test, OneMoreNewNameFillsTheStoreAndTheNextFails) {
  click();
  type_text(0, "x=1, y=2");
  type_text(1, "z");
  click();
  expect_row(0, {"8", "0", "False"});
  expect_row(1, {"1", "0", "False"});
  expect_row(2, {"48", "51.2", "True"});
  type_text(2, "w+1");
  click();
  expect_row(2, {"3", "0", "False"});
}

// The length counts characters (UTF-16 units, as the window does), not the bytes sent.
TEST_F(Form1Test, LengthCountsCharactersNotBytes) {
  control<QLineEdit>("Text1", 0)->setText(QStringLiteral("1+\u00e9"));
  control<QLineEdit>("Text1", 1)->setText(QStringLiteral(" 7 "));  // blanks count too
  click();
  expect_row(0, {"3", "0", "False"});
  expect_row(1, {"3", "7", "True"});
}

TEST_F(Form1Test, EmptyTextShowsZeroAndFalse) {
  type_text(1, "");
  click();
  expect_row(0, {"21", "7", "True"});
  expect_row(1, {"0", "0", "False"});
  expect_row(2, {"48", "51.2", "True"});
}

// Set at once, as a paste sets it: a QLineEdit cuts any text beyond 32,767 characters by
// default.
TEST_F(Form1Test, LongTextIsShownAndEvaluatedWhole) {
  QString sum = QStringLiteral("1");
  while (sum.size() < 40000) sum += QStringLiteral("+1");
  control<QLineEdit>("Text1", 1)->setText(sum);
  click();
  expect_row(1, {"40001", "20001", "True"});
}

TEST_F(Form1Test, ValueKeepsItsDecimalPointInAGermanLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // where that locale is installed
  click();
  expect_row(1, {"52", "51.2", "True"});
  type_text(0, "1234.5*3");
  click();
  expect_row(0, {"8", "3703.5", "True"});
}

TEST_F(Form1Test, MissingLibraryIsReportedAndTheWindowStaysUsable) {
  const QString absent = QDir::temp().filePath("vormapp-absent/libVORMA32.so");
  qputenv("VORMA32_LIBRARY", QFile::encodeName(absent));
  click();
  QMessageBox* box = message();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().contains("could not load")) << qPrintable(box->text());
  EXPECT_TRUE(box->text().contains(absent + " (no such file)")) << qPrintable(box->text());
  EXPECT_TRUE(form_.isVisible());
  expect_row(0, {"", "", ""});

  // Once the file is there, the next click finds it, and the report goes away.
  qputenv("VORMA32_LIBRARY", VORMA32_LIBRARY_FILE);
  click();
  expect_row(0, {"21", "7", "True"});
  EXPECT_TRUE(message() == nullptr || !message()->isVisible());
}

TEST_F(Form1Test, MissingFunctionIsReportedByName) {
  qputenv("VORMA32_LIBRARY", WITHOUT_CHKEXPR_FILE);
  click();
  QMessageBox* box = message();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains(WITHOUT_CHKEXPR_FILE)) << qPrintable(box->text());
  EXPECT_TRUE(box->text().contains("no function ChkexprA")) << qPrintable(box->text());
  EXPECT_FALSE(box->text().contains("no function ExpresA")) << qPrintable(box->text());
  expect_row(0, {"", "", ""});
}

}  // namespace
