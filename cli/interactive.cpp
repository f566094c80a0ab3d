#include "interactive.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#if VORMA_HAVE_LIBEDIT
#include <histedit.h>
#endif

namespace vorma::cli {
namespace {

constexpr std::string_view kHelp =
    "Type an expression and press Enter; variables keep their values until you quit.\n"
    "\n"
    "  numbers    7  -3  2.5  .5  1e-3   (integers above 180 are read as reals)\n"
    "  operators  + - * / % ^   then ,   (all left to right; -2^2 is (-2)^2, an error:\n"
    "                                     ^ needs a base above 0)\n"
    "  variables  x = 2.5, x*2           (eight slots; pi, PI, Pi and e are predefined)\n"
    "  numeric    int double fix abs sin cos tan ctg asin acos atg atn\n"
    "             ln lg log10 exp sqrt sqrt3 rand rnd\n"
    "  strings    ucase lcase len cat ltrim rtrim string   (they work on names)\n"
    "\n"
    "Commands:\n"
    "  :vars   every variable with its kind and value\n"
    "  :help   this text\n"
    "  :quit   leave (:q and :exit too; so does Ctrl-D)\n"
#if VORMA_HAVE_LIBEDIT
    "Up and Down recall earlier lines, Ctrl-R searches them; the Emacs keys edit the line.\n"
#endif
    ;

// The errno of a read that failed, EIO where the reader left none.
int failed_read_error() { return errno != 0 ? errno : EIO; }

// Where the banner and the prompt go: the terminal the user types at, which is standard error
// when standard output goes to a file or a pipe.
std::FILE* terminal_stream() { return ::isatty(STDOUT_FILENO) ? stdout : stderr; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

#if VORMA_HAVE_LIBEDIT

char* prompt_of(EditLine*) {
  static char prompt[] = "vorma> ";
  return prompt;
}

// Line editing and history through libedit; the history is kept in ~/.vorma_history, saved
// after each line so that a session ended by a signal keeps it too.
class LineReader {
 public:
  LineReader() {
    editor_ = el_init("vorma", stdin, terminal_stream(), stderr);
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, 1000);
    history(history_, &event, H_SETUNIQUE, 1);
    el_set(editor_, EL_PROMPT, &prompt_of);
    el_set(editor_, EL_EDITOR, "emacs");
    // Ctrl-R searches the history backwards, as in most shells.
    el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", static_cast<const char*>(nullptr));
    el_set(editor_, EL_SIGNAL, 1);  // puts the terminal back if a signal ends the program
    el_set(editor_, EL_HIST, history, history_);
    el_source(editor_, nullptr);  // the user's ~/.editrc, if any
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
      history_file_ = std::string(home) + "/.vorma_history";
      history(history_, &event, H_LOAD, history_file_.c_str());
    }
  }
  ~LineReader() {
    history_end(history_);
    el_end(editor_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or nothing at the end of the input or when it cannot be read.
  std::optional<std::string> read_line() {
    int count = 0;
    errno = 0;
    const char* line = el_gets(editor_, &count);
    if (line == nullptr || count <= 0) {
      if (count < 0) read_error_ = failed_read_error();
      return std::nullopt;
    }
    return std::string(line, static_cast<std::size_t>(count));
  }

  // The errno of the read that failed, or 0 when the input just ended.
  int read_error() const { return read_error_; }

  void remember(const std::string& line) {
    HistEvent event;
    history(history_, &event, H_ENTER, line.c_str());
    if (!history_file_.empty()) history(history_, &event, H_SAVE, history_file_.c_str());
  }

 private:
  EditLine* editor_ = nullptr;
  History* history_ = nullptr;
  std::string history_file_;
  int read_error_ = 0;
};

#else

// Without libedit: a plain prompt, and no history.
constexpr const char* kPrompt = "vorma> ";

class LineReader {
 public:
  std::optional<std::string> read_line() {
    std::fputs(kPrompt, terminal_stream());
    std::fflush(terminal_stream());
    std::string line;
    errno = 0;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
      line.push_back(static_cast<char>(c));
      if (c == '\n') return line;
    }
    if (std::ferror(stdin)) {
      read_error_ = failed_read_error();
      return std::nullopt;
    }
    if (line.empty()) return std::nullopt;
    return line;
  }
  int read_error() const { return read_error_; }
  void remember(const std::string&) {}

 private:
  int read_error_ = 0;
};

#endif

// Runs a ":" command; false when it asks to leave.
bool run_command(std::string_view command) {
  if (command == ":quit" || command == ":q" || command == ":exit") return false;
  if (command == ":vars") {
    print_variables();
  } else if (command == ":help") {
    std::fwrite(kHelp.data(), 1, kHelp.size(), terminal_stream());
  } else {
    std::fflush(stdout);
    const std::string message =
        "vorma: unknown command '" + std::string(command) + "' (try :help)\n";
    std::fputs(message.c_str(), stderr);
  }
  return true;
}

}  // namespace

bool run_interactive(Mode mode) {
  std::fputs("vorma " VORMA_VERSION ": type an expression, :help for help, :quit to leave\n",
             terminal_stream());
  if (mode == Mode::rows) print_rows_header();
  LineReader reader;
  bool all_succeeded = true;
  while (const std::optional<std::string> line = reader.read_line()) {
    const std::string_view input = trimmed(*line);
    if (input.empty()) continue;
    const std::string text(input);
    reader.remember(text);
    if (input.front() == ':') {
      if (!run_command(input)) return all_succeeded;
    } else {
      all_succeeded = run_text(mode, text) && all_succeeded;
    }
    if (output_failed()) return false;  // the caller reports it
  }
  if (const int error = reader.read_error(); error != 0) {
    print_read_error(error);
    return false;
  }
  std::fputc('\n', terminal_stream());  // end of input leaves the cursor after the prompt
  return all_succeeded;
}

}  // namespace vorma::cli
