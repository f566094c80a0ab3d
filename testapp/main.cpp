// VORMAPP: a one-window program that runs three expression texts through the VORMA32 library.
#include <QApplication>
#include <QStyleFactory>

#include "form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The classic bevelled look the form was drawn for, where this Qt offers it.
  if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
  vormapp::Form1 form;
  form.show();
  return QApplication::exec();
}
