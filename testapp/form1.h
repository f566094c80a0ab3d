// Form1, the one window of VORMAPP: three expression texts, each in its own frame with its
// length, value and numeric verdict, and the button that runs them through the library.
#ifndef VORMAPP_FORM1_H
#define VORMAPP_FORM1_H

#include <QPointer>
#include <QWidget>

#include <array>

#include "library_binding.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace vormapp {

class Form1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int rows = 3;

  explicit Form1(QWidget* parent = nullptr);

 private:
  // One member of each control array; the index is the row and the frame.
  struct Row {
    QFrame* frame;
    QLineEdit* text1;  // the expression
    QLabel* label2;    // its value
    QLabel* label4;    // "True" or "False"
    QLabel* label6;    // its length in characters
  };

  Row make_row(int index);
  void command2_click();
  bool bind();
  void show_problem(const QString& text);

  std::array<Row, rows> rows_{};
  QPushButton* command2_ = nullptr;
  LibraryBinding library_;
  QPointer<QMessageBox> message_;  // the open report of a missing library, reused on each click
};

}  // namespace vormapp

#endif  // VORMAPP_FORM1_H
