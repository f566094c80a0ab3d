// vorma: evaluates texts with the VORMA32 evaluator, from the arguments, from standard input
// one per line, or typed at a terminal. All texts of a run share one process, so variables
// carry over from one text to the next.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interactive.h"
#include "report.h"

namespace {

using vorma::cli::Mode;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: vorma [--kind | --check | --rows] [--] [TEXT...]\n"
    "\n"
    "Evaluates each TEXT in order, in one process, so variables carry over from one text to\n"
    "the next, and prints one line per text. Without TEXTs it reads one text per line from\n"
#if VORMA_HAVE_LIBEDIT
    "standard input; at a terminal it prompts, with line editing, history and the commands\n"
    ":vars, :help and :quit.\n"
#else
    "standard input; at a terminal it prompts, with the commands :vars, :help and :quit.\n"
#endif
    "\n"
    "  -k, --kind     print the kind after each value: integer or real\n"
    "  -c, --check    print True or False instead of the value: does the text have a numeric\n"
    "                 value?\n"
    "  -r, --rows     print what the VORMAPP window shows for each text: its length, its\n"
    "                 value (0 when it fails) and True or False, evaluating it twice\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "  --             every argument after this is a TEXT, even one that looks like an option\n"
    "\n"
    "A failing text is reported on standard error: the error code and message, the text, and\n"
    "a caret under the place where the error was found.\n"
    "Exit status: 0 when every text succeeded, 1 when any failed or the input could not be\n"
    "read or the output written, 2 for bad usage.\n"
    "\n"
    "Examples:\n"
    "  vorma 'sin(1.5 * pi) + 2 ^ 3'            7\n"
    "  vorma --kind 100/3 100.0/3               33 integer, 33.3333333333333 real\n"
    "  vorma 'x = 2' 'x * 21'                   2, 42\n"
    "  printf '1/0\\n' | vorma                   vorma: error 6: int division by zero\n";

struct Options {
  Mode mode = Mode::value;
  std::vector<const char*> texts;
};

int bad_usage(const std::string& message) {
  const std::string line = "vorma: " + message + "\nTry 'vorma --help' for more information.\n";
  std::fputs(line.c_str(), stderr);
  return kExitUsage;
}

// The mode an option selects, or nothing when arg is not a mode option.
std::optional<Mode> mode_option(std::string_view arg) {
  if (arg == "--kind" || arg == "-k") return Mode::kind;
  if (arg == "--check" || arg == "-c") return Mode::check;
  if (arg == "--rows" || arg == "-r") return Mode::rows;
  return std::nullopt;
}

// "--name" with a letter after the dashes is an option; everything else that starts with a
// dash ("-2^2", "-pi") is a text.
bool looks_like_long_option(std::string_view arg) {
  return arg.size() > 2 && arg.substr(0, 2) == "--" &&
         ((arg[2] >= 'a' && arg[2] <= 'z') || (arg[2] >= 'A' && arg[2] <= 'Z'));
}

// Reads the arguments into options; returns an exit status when the run ends here.
std::optional<int> parse_arguments(int argc, char** argv, Options& options) {
  bool options_ended = false;
  bool mode_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended) {
      options.texts.push_back(argv[i]);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return EXIT_SUCCESS;
    } else if (arg == "--version" || arg == "-V") {
      std::fputs("vorma " VORMA_VERSION "\n", stdout);
      return EXIT_SUCCESS;
    } else if (const std::optional<Mode> mode = mode_option(arg)) {
      if (mode_given && *mode != options.mode)
        return bad_usage("--kind, --check and --rows cannot be combined");
      options.mode = *mode;
      mode_given = true;
    } else if (looks_like_long_option(arg)) {
      return bad_usage("unknown option '" + std::string(arg) + "'");
    } else {
      options.texts.push_back(argv[i]);
    }
  }
  return std::nullopt;
}

// One text per line; a trailing LF or CR LF ends the line and is not part of the text. Stops
// early when the output can no longer be written.
bool run_lines(Mode mode, std::FILE* input) {
  if (mode == Mode::rows) vorma::cli::print_rows_header();
  bool all_succeeded = true;
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  while ((length = ::getline(&line, &capacity, input)) >= 0) {
    std::size_t end = static_cast<std::size_t>(length);
    if (end > 0 && line[end - 1] == '\n') {
      --end;
      if (end > 0 && line[end - 1] == '\r') --end;
    }
    line[end] = '\0';
    all_succeeded = vorma::cli::run_text(mode, std::string_view(line, end)) && all_succeeded;
    if (std::ferror(stdout)) break;
  }
  const bool read_failed = std::ferror(input) != 0;
  const int read_error = errno;
  std::free(line);
  if (read_failed) {
    vorma::cli::print_read_error(read_error);
    return false;
  }
  return all_succeeded;
}

bool run_arguments(const Options& options) {
  if (options.mode == Mode::rows) vorma::cli::print_rows_header();
  bool all_succeeded = true;
  for (const char* text : options.texts) {
    all_succeeded = vorma::cli::run_text(options.mode, text) && all_succeeded;
    if (std::ferror(stdout)) break;
  }
  return all_succeeded;
}

// The exit status of a run that has printed everything it had to print.
int finish(bool all_succeeded) {
  if (vorma::cli::output_failed()) {
    std::fputs("vorma: cannot write the output\n", stderr);
    return kExitFailed;
  }
  return all_succeeded ? EXIT_SUCCESS : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // For the terminal's character set in line editing; numbers never depend on the locale.
  std::setlocale(LC_ALL, "");
  Options options;
  if (const std::optional<int> status = parse_arguments(argc, argv, options))
    return *status == EXIT_SUCCESS ? finish(true) : *status;
  bool all_succeeded;
  if (!options.texts.empty()) {
    all_succeeded = run_arguments(options);
  } else if (::isatty(STDIN_FILENO)) {
    all_succeeded = vorma::cli::run_interactive(options.mode);
  } else {
    all_succeeded = run_lines(options.mode, stdin);
  }
  return finish(all_succeeded);
}
