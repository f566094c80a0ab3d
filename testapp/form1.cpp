#include "form1.h"

#include <limits>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "value_text.h"

namespace vormapp {

namespace {

// The layout is kept in twips, the unit the form was designed in, and drawn at 15 twips per
// pixel (96 dots per inch), so the client area is 313 x 322 pixels.
struct Twips {
  int left, top, width, height;
};

constexpr int twips_per_pixel = 15;

QRect pixels(Twips t) {
  return {t.left / twips_per_pixel, t.top / twips_per_pixel, t.width / twips_per_pixel,
          t.height / twips_per_pixel};
}

constexpr Twips form_twips{3135, 1125, 4695, 4830};
constexpr Twips command2_twips{1440, 4320, 1455, 375};
constexpr std::array<Twips, Form1::rows> frame_twips{
    {{0, 0, 4695, 1335}, {0, 1440, 4695, 1455}, {0, 2880, 4695, 1335}}};

// Inside each frame, per row: the designer nudged a few controls of rows 1 and 2.
struct RowTwips {
  Twips text1, label1, label2, label3, label4, label5, label6;
};
constexpr std::array<RowTwips, Form1::rows> row_twips{{
    {{120, 120, 4455, 285},
     {120, 450, 975, 255},
     {1560, 450, 3015, 285},
     {120, 720, 1335, 255},
     {1680, 720, 615, 255},
     {120, 930, 1050, 390},
     {1800, 960, 795, 315}},
    {{120, 120, 4455, 285},
     {120, 450, 975, 255},
     {1560, 450, 3015, 285},
     {120, 690, 1335, 255},
     {1800, 720, 615, 255},
     {120, 930, 1050, 390},
     {1800, 960, 795, 285}},
    {{120, 120, 4455, 285},
     {120, 450, 975, 255},
     {1560, 450, 3015, 285},
     {120, 690, 1935, 255},
     {1800, 720, 615, 225},
     {120, 930, 1050, 390},
     {1800, 930, 795, 315}},
}};

constexpr std::array<const char*, Form1::rows> initial_texts{
    "sin(1.5 * pi) + 2 ^ 3",
    "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11",
    "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11",
};

const QColor light_grey(0xC0, 0xC0, 0xC0);  // &H00C0C0C0&

// MS Sans Serif where the machine has it, otherwise the nearest sans-serif face.
QFont bold_font(qreal points) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial",
                    "Nimbus Sans", "Helvetica", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

QString array_name(const char* array, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
}

// Labels break their text at spaces inside their fixed box and clip what does not fit. A
// result label paints its own grey background, so it covers any caption it overlaps (row 2's
// verdict sits on the end of its caption); captions stay transparent over the frame's line.
QLabel* make_label(QWidget* frame, const char* array, int index, Twips where,
                   const QString& caption) {
  auto* label = new QLabel(caption, frame);
  label->setObjectName(array_name(array, index));
  label->setGeometry(pixels(where));
  label->setFont(bold_font(9.75));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setAutoFillBackground(caption.isEmpty());
  return label;
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
  setObjectName("Form1");
  setWindowTitle("VORMA Test");
  QPalette grey = palette();
  grey.setColor(QPalette::Window, light_grey);
  grey.setColor(QPalette::Button, light_grey);
  setPalette(grey);
  setAutoFillBackground(true);
  setFont(bold_font(8.25));
  const QRect form = pixels(form_twips);
  move(form.topLeft());
  resize(form.size());

  for (int i = 0; i < rows; ++i) rows_[static_cast<std::size_t>(i)] = make_row(i);

  command2_ = new QPushButton("Test dll file", this);
  command2_->setObjectName("Command2");
  command2_->setGeometry(pixels(command2_twips));
  command2_->setAutoDefault(true);  // with the focus, Enter clicks it as Space does
  connect(command2_, &QPushButton::clicked, this, &Form1::command2_click);
}

Form1::Row Form1::make_row(int index) {
  const auto at = static_cast<std::size_t>(index);
  const RowTwips& t = row_twips[at];
  Row row{};
  row.frame = new QFrame(this);
  row.frame->setObjectName(QStringLiteral("Frame%1").arg(index + 1));
  row.frame->setGeometry(pixels(frame_twips[at]));
  row.frame->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched line, no caption

  row.text1 = new QLineEdit(initial_texts[at], row.frame);
  row.text1->setObjectName(array_name("Text1", index));
  row.text1->setGeometry(pixels(t.text1));
  // A QLineEdit keeps 32,767 characters unless told otherwise, and cuts a longer paste short
  // without a word; the library takes texts of any length.
  row.text1->setMaxLength(std::numeric_limits<int>::max());
  row.text1->setCursorPosition(0);

  make_label(row.frame, "Label1", index, t.label1, "Value is:");
  row.label2 = make_label(row.frame, "Label2", index, t.label2, {});
  make_label(row.frame, "Label3", index, t.label3, "Is Numeric express?");
  row.label4 = make_label(row.frame, "Label4", index, t.label4, {});
  make_label(row.frame, "Label5", index, t.label5, "Length is:");
  row.label6 = make_label(row.frame, "Label6", index, t.label6, {});
  return row;
}

// Each text goes to the library twice, once for its value and once for its verdict, so the
// assignments in it run twice per click.
void Form1::command2_click() {
  if (!bind()) return;
  for (const Row& row : rows_) {
    const QString text = row.text1->text();
    row.label6->setText(QString::number(text.size()));
    const QByteArray bytes = text.toLocal8Bit();  // NUL-terminated, in the system's encoding
    row.label2->setText(value_text(library_.expres(bytes.constData())));
    row.label4->setText(library_.chkexpr(bytes.constData()) == -1 ? "False" : "True");
  }
}

// The library is looked for at the first click, and again at later clicks until it is found.
bool Form1::bind() {
  if (library_.bound()) return true;
  library_ = bind_library(QCoreApplication::applicationDirPath());
  if (library_.bound()) {
    if (message_ != nullptr) message_->close();  // the report of an earlier click is out of date
    return true;
  }
  show_problem(library_.problem);
  return false;
}

// The report does not block the window: it stays usable, and a later click can try again.
void Form1::show_problem(const QString& text) {
  qWarning("VORMAPP: %s", qUtf8Printable(text));
  if (message_ == nullptr) {
    message_ = new QMessageBox(QMessageBox::Warning, windowTitle(), {}, QMessageBox::Ok, this);
    message_->setObjectName("LibraryMessage");
    message_->setAttribute(Qt::WA_DeleteOnClose);
    message_->setWindowModality(Qt::NonModal);
    // Wide enough that each place looked at stays on one line.
    message_->setStyleSheet("QLabel#qt_msgbox_label { min-width: 460px; }");
  }
  message_->setText(text);
  message_->show();
  message_->raise();
}

}  // namespace vormapp
