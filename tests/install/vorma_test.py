"""Tests of vorma as its users meet it: texts as arguments and on standard input, the output
modes, the error report, the exit status, and the prompt at a terminal.

Run: python3 vorma_test.py PATH-TO-vorma [TestGroup ...]
VORMA_LINE_EDITING=ON in the environment says vorma was built with libedit.
"""
import locale
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

VORMA = None
LINE_EDITING = os.environ.get("VORMA_LINE_EDITING") == "ON"


def run(*args, stdin="", env=None, merge=False):
    """vorma with args and stdin (bytes or text); returns (status, stdout, stderr)."""
    data = stdin.encode("utf-8") if isinstance(stdin, str) else stdin
    result = subprocess.run([VORMA, *args], input=data, capture_output=not merge,
                            stdout=subprocess.PIPE if merge else None,
                            stderr=subprocess.STDOUT if merge else None,
                            env=env, timeout=30)
    err = result.stderr.decode("utf-8") if result.stderr is not None else ""
    return result.returncode, result.stdout.decode("utf-8"), err


SAMPLES = ["sin(1.5 * pi) + 2 ^ 3",
           "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11",
           "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11"]


class Arguments(unittest.TestCase):
    def test_texts_run_in_order_in_one_process(self):
        self.assertEqual(run("q=5", "q*2", "q=q+1, q"), (0, "5\n10\n6\n", ""))
        self.assertEqual(run(*SAMPLES), (0, "7\n51.2\n51.2\n", ""))

    def test_numbers_print_with_15_significant_digits_and_no_trailing_zeros(self):
        cases = [("100/3", "33"), ("100.0/3", "33.3333333333333"), ("2^31", "2147483648"),
                 ("0.1+0.2", "0.3"), ("1e-5", "1e-05"), ("1e20", "1e+20"), ("7.5%2", "1.5"),
                 ("2.50", "2.5"), ("-0.0", "-0"), ("sqrt(-1)", "nan"), ("ln(0)", "-inf"),
                 ("exp(1000)", "inf"), ("0-2147483647-1", "-2147483648")]
        status, out, err = run(*[text for text, _ in cases])
        self.assertEqual((status, err), (0, ""))
        for (text, expected), line in zip(cases, out.splitlines(), strict=True):
            self.assertEqual(line, expected, text)

    def test_a_text_that_looks_like_a_negative_number_is_a_text(self):
        self.assertEqual(run("-pi", "-2.5*2", "--", "--kind"), (0, "-3.14159265358979\n-5\n0\n", ""))

    def test_the_decimal_point_is_a_point_in_every_locale(self):
        comma_locale = None
        for name in ("de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"):
            try:
                locale.setlocale(locale.LC_NUMERIC, name)
            except locale.Error:
                continue
            if locale.localeconv()["decimal_point"] == ",":
                comma_locale = name
                break
        locale.setlocale(locale.LC_NUMERIC, "C")
        if comma_locale is None:
            self.skipTest("no locale with a decimal comma is installed")
        env = dict(os.environ, LC_ALL=comma_locale)
        self.assertEqual(run("2.5*3", "1/3.0", env=env), (0, "7.5\n0.333333333333333\n", ""))


class StandardInput(unittest.TestCase):
    def test_one_text_per_line_with_lf_or_crlf(self):
        self.assertEqual(run(stdin="q=5\nq*2\n"), (0, "5\n10\n", ""))
        self.assertEqual(run(stdin="1+1\r\n2.5\r\n3"), (0, "2\n2.5\n3\n", ""))
        self.assertEqual(run(stdin=""), (0, "", ""))
        # A CR without its LF, at the end of the input, is part of the text.
        self.assertEqual(run(stdin="1\r"),
                         (1, "", "vorma: error 12: end of input expected\n  1\\r\n   ^\n"))

    def test_a_carriage_return_that_does_not_end_the_line_stays_in_the_text(self):
        status, out, err = run(stdin="1\r\r\n2\n")
        self.assertEqual((status, out), (1, "2\n"))
        self.assertTrue(err.startswith("vorma: error 12: end of input expected\n  1\\r\n   ^\n"), err)

    def test_an_empty_line_is_an_empty_text(self):
        status, out, err = run(stdin="1\n\n2\n")
        self.assertEqual((status, out), (1, "1\n2\n"))
        self.assertIn("vorma: error 5: syntax error", err)

    def test_a_line_holding_a_nul_fails_without_being_evaluated(self):
        # Cut short at the NUL, the first line would set q.
        self.assertEqual(run(stdin=b"q=1\0\nq\n"),
                         (1, "0\n", "vorma: a text cannot hold a NUL byte\n  q=1\\x00\n     ^\n"))
        self.assertEqual(run("--check", stdin=b"1\x002\n")[:2], (1, "False\n"))
        self.assertEqual(run("--rows", stdin=b"1\x002\n")[:2],
                         (1, "length  value                   numeric\n"
                             "     3  0                       False\n"))

    def test_an_input_that_cannot_be_read_fails_the_run(self):
        directory = os.open(os.path.dirname(VORMA), os.O_RDONLY)
        try:
            result = subprocess.run([VORMA], stdin=directory, capture_output=True, timeout=30)
        finally:
            os.close(directory)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertTrue(result.stderr.startswith(b"vorma: cannot read standard input: "),
                        result.stderr)

    def test_a_long_line_is_one_text(self):
        text = "+".join(["1"] * 5000)
        self.assertEqual(run(stdin=text + "\n"), (0, "5000\n", ""))


class Modes(unittest.TestCase):
    def test_kind(self):
        status, out, _ = run("--kind", "100/3", "100.0/3", "180", "181", "x = 2", "1/0")
        self.assertEqual(status, 1)
        self.assertEqual(out, "33 integer\n33.3333333333333 real\n180 integer\n181 real\n2 integer\n")
        self.assertEqual(run("-k", "--kind", "181"), (0, "181 real\n", ""))  # the same mode twice

    def test_check_prints_the_verdict_and_reports_failures(self):
        status, out, err = run("--check", "1", "1/0", "sqrt(-1)", "", "0")
        self.assertEqual((status, out), (1, "True\nFalse\nTrue\nFalse\nTrue\n"))
        self.assertEqual(err.count("vorma: error"), 2)
        self.assertEqual(run("-c", "2*pi"), (0, "True\n", ""))

    def test_rows_show_what_the_window_shows(self):
        status, out, err = run("--rows", *SAMPLES, "")
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), [
            "length  value                   numeric",
            "    21  7                       True",
            "    52  51.2                    True",
            "    48  51.2                    True",
            "     0  0                       False"])
        self.assertEqual(err, "vorma: error 5: syntax error\n  \n  ^\n")

    def test_rows_evaluate_each_text_twice_value_first(self):
        # The value pass fails (1/0) and leaves r at 1; the verdict pass then succeeds.
        status, out, err = run("--rows", "n=n+1", "n", "r=r+1, 1/(r-1)")
        self.assertEqual([row.split() for row in out.splitlines()[1:]],
                         [["5", "1", "True"], ["1", "2", "True"], ["14", "0", "True"]])
        # The failed value pass is reported and fails the run, though the verdict is True.
        self.assertEqual((status, err),
                         (1, "vorma: error 6: int division by zero\n  r=r+1, 1/(r-1)\n          ^\n"))

    def test_rows_count_characters_not_bytes(self):
        # As the window counts them, in UTF-16 units: U+1F600 takes two.
        out = run("-r", "len(abc)", "1+\u00e9", "\U0001F600")[1].splitlines()
        self.assertEqual([row.split() for row in out[1:]],
                         [["8", "3", "True"], ["3", "0", "False"], ["2", "0", "False"]])

    def test_rows_from_standard_input(self):
        self.assertEqual(run("--rows", stdin="2^3\r\n")[1],
                         "length  value                   numeric\n     3  8                       True\n")


def caret_column(report):
    """The column of the caret and the echoed text, tabs expanded as a terminal does."""
    lines = report.split("\n")
    return lines[2].expandtabs().index("^"), lines[1].expandtabs()


class ErrorReport(unittest.TestCase):
    def test_message_text_and_caret(self):
        self.assertEqual(run("1 2"), (1, "", "vorma: error 12: end of input expected\n  1 2\n    ^\n"))
        self.assertEqual(run("(1"), (1, "", "vorma: error 2: right parenthesis expected\n  (1\n    ^\n"))

    def test_the_caret_stands_under_the_offending_character(self):
        # (text, the character the caret must stand under; None for the end of the text)
        cases = [("1 & 2", "&"), ("1\t+\t(2", None), ("\t\t1 2", "2"), ("1 + \u00e9", "\u00e9"),
                 ("2 *\t) + 1", ")"), ("sin 1", "1"),
                 # found at the second byte of a character of two
                 ("len(\u00e9)", "\u00e9"), ("cat(\u00e9\u00e9,1)", "\u00e9")]
        for text, under in cases:
            column, shown = caret_column(run(text)[2])
            expected = len(shown) if under is None else shown.index(under)
            self.assertEqual(column, expected, repr(text))

    def test_control_characters_are_shown_escaped(self):
        err = run("1\r2")[2]
        self.assertEqual(err, "vorma: error 12: end of input expected\n  1\\r2\n   ^\n")
        column, shown = caret_column(run("\x01")[2])
        self.assertEqual((shown, column), ("  \\x01", 2))
        # A byte that is not UTF-8 (here Latin-1) is shown by its value, and so is each byte
        # of a surrogate, of an overlong form and of a code beyond U+10FFFF; a control
        # character of U+0080 to U+009F by its code.
        for text, expected in [(b"1 \xe9", "  1 \\xe9"), (b"\xed\xa0\x80", "  \\xed\\xa0\\x80"),
                               (b"\xe0\x80\xa9", "  \\xe0\\x80\\xa9"),
                               (b"\xf4\x90\x80\x80", "  \\xf4\\x90\\x80\\x80"),
                               (b"\xc2\x9b", "  \\u009b"), (b"\x7f", "  \\x7f"),
                               (b"\xc0\x80", "  \\xc0\\x80"),
                               (b"\xf5\x80\x80\x80", "  \\xf5\\x80\\x80\\x80"),
                               (b"\xc2\xa0", "  \u00a0")]:
            self.assertEqual(caret_column(run(text)[2])[1], expected, text)

    def test_reports_stay_in_order_with_the_values(self):
        status, out, _ = run("1", "1/0", "2", merge=True)
        self.assertEqual((status, out),
                         (1, "1\nvorma: error 6: int division by zero\n  1/0\n   ^\n2\n"))

    def test_a_failure_keeps_the_texts_after_it(self):
        self.assertEqual(run("q=7, 1/0", "q", "nosuch(1)", "nosuch")[:2], (1, "7\n0\n"))


class Usage(unittest.TestCase):
    def test_help_and_version(self):
        status, out, err = run("--help")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("usage: vorma"))
        for option in ("--kind", "--check", "--rows", "--version", ":vars"):
            self.assertIn(option, out)
        self.assertEqual("line editing" in out, LINE_EDITING)
        self.assertEqual(run("-h")[:2], (0, out))
        self.assertEqual(run("--version"), (0, "vorma 2.20.0.0\n", ""))
        self.assertEqual(run("1", "-V"), (0, "vorma 2.20.0.0\n", ""))

    def test_bad_usage_exits_with_2_and_evaluates_nothing(self):
        for args in (["--bogus"], ["1", "--kind", "--check"], ["--rows", "-c", "1"], ["--Kind"]):
            status, out, err = run(*args)
            self.assertEqual((status, out), (2, ""), args)
            self.assertIn("vorma --help", err, args)

    def test_exit_status(self):
        self.assertEqual(run("1", "2")[0], 0)
        self.assertEqual(run("1", "1/0", "2")[0], 1)
        self.assertEqual(run(stdin="1\n1/0\n")[0], 1)

    def test_output_that_cannot_be_written_fails_the_run(self):
        def run_into_full_disk(*args):
            with open("/dev/full", "w") as full:
                return subprocess.run([VORMA, *args], stdout=full, stderr=subprocess.PIPE,
                                      timeout=30)

        for args in (["--help"], ["--version"], ["1"]):
            result = run_into_full_disk(*args)
            self.assertEqual((result.returncode, result.stderr),
                             (1, b"vorma: cannot write the output\n"), args)
        # The run stops at the failed write: the second failing text is not reached.
        result = run_into_full_disk("1", "1/0", "1/0")
        self.assertEqual((result.returncode, result.stderr.count(b"vorma: error 6")), (1, 1))
        # With SIGPIPE ignored, a reader that has gone ends the run at once, not at the end of
        # an input that never ends.
        shell = f"trap '' PIPE; yes 1 | timeout 20 {VORMA} | head -c2 >/dev/null; exit ${{PIPESTATUS[1]}}"
        self.assertEqual(subprocess.run(["bash", "-c", shell], stderr=subprocess.DEVNULL,
                                        timeout=30).returncode, 1)


def strip_terminal_codes(data):
    text = data.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]|[\x07\x08]", "", text)
    return text.replace("\r", "")


class Session:
    """vorma at a pseudo-terminal, driven like a user at the keyboard."""

    def __init__(self, home, *args, output=None, outlives_hangup=False):
        """output: a file for standard output instead of the terminal; outlives_hangup: vorma
        ignores SIGHUP, so that closing the terminal leaves it reading one that fails."""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                if output is not None:
                    os.dup2(os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 1)
                if outlives_hangup:
                    signal.signal(signal.SIGHUP, signal.SIG_IGN)
                os.environ.update(TERM="xterm", HOME=home)
                os.execv(VORMA, [VORMA, *args])
            finally:
                os._exit(127)  # the child must never go on running the tests
        self.output = b""

    def expect(self, pattern, timeout=10):
        """Reads until pattern matches the output since the previous match."""
        deadline = time.monotonic() + timeout
        while True:
            text = strip_terminal_codes(self.output)
            match = re.search(pattern, text)
            if match:
                self.output = text[match.end():].encode("utf-8")
                return match
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no {pattern!r} in {text!r}")
            ready, _, _ = select.select([self.fd], [], [], remaining)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"vorma ended; no {pattern!r} in {text!r}")
                self.output += chunk

    def type(self, keys, timeout=10):
        """Types keys at the prompt once vorma reads them. libedit prints its prompt before it
        takes the terminal out of canonical mode, and keys typed in between are the terminal's
        own: it takes Ctrl-R as its key to reprint the line, and a Ctrl-D it has marked as the
        end of the input turns into a NUL byte when libedit switches modes, so the session would
        never end."""
        if LINE_EDITING and not within(
                timeout, lambda: not termios.tcgetattr(self.fd)[3] & termios.ICANON):
            raise AssertionError("the line editor never took the terminal")
        os.write(self.fd, keys.encode("utf-8"))

    def status(self, timeout=10):
        """vorma's exit status; one that has not ended within timeout is killed."""
        ended = []

        def reaped():
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                ended.append(status)
            return bool(pid)

        try:
            if not within(timeout, reaped):
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                raise AssertionError(f"vorma did not end; it printed {self.output!r}")
            return os.waitstatus_to_exitcode(ended[0])
        finally:
            if self.fd is not None:
                os.close(self.fd)

    def hang_up(self):
        """Closes the terminal, as closing its window does."""
        os.close(self.fd)
        self.fd = None


def within(timeout, done):
    """Whether done() comes true within timeout seconds; it is asked every 10 ms."""
    deadline = time.monotonic() + timeout
    while not done():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


PROMPT = r"vorma> "


class Terminal(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp()

    def test_prompt_values_commands_and_quit(self):
        s = Session(self.home)
        s.expect(r"vorma 2\.20\.0\.0: .*:help.*\n" + PROMPT)
        s.type("radius = 2.5\r")
        s.expect(r"\n2\.5\n" + PROMPT)
        s.type("radius*2\r")
        s.expect(r"\n5\n" + PROMPT)
        s.type("\r")  # an empty line only prompts again
        s.expect(PROMPT)
        s.type(":vars\r")
        listing = s.expect(r"(name +kind +value\n(?:.*\n)*?)\(3 of 8 slots free\)\n" + PROMPT)
        self.assertEqual(listing.group(1).splitlines(), [
            "name    kind     value", "pi      real     3.14159265358979",
            "PI      real     3.14159265358979", "Pi      real     3.14159265358979",
            "e       real     2.71828182845905", "radius  real     2.5"])
        s.type(":help\r")
        s.expect(r":vars.*\n(?:.*\n)*" + PROMPT)
        s.type(":nope\r")
        s.expect(r"unknown command ':nope'.*\n" + PROMPT)
        s.type(":quit\r")
        self.assertEqual(s.status(), 0)

    def test_errors_and_end_of_input(self):
        s = Session(self.home, "--kind")
        s.expect(PROMPT)
        s.type("1/0\r")
        s.expect(r"vorma: error 6: int division by zero\n  1/0\n   \^\n" + PROMPT)
        s.type("7\r")
        s.expect(r"\n7 integer\n" + PROMPT)
        s.type("\x04")  # Ctrl-D on an empty line ends the session
        self.assertEqual(s.status(), 1)  # a text failed

    def test_with_the_output_in_a_file_the_prompt_stays_at_the_terminal(self):
        output = os.path.join(self.home, "out.txt")
        s = Session(self.home, output=output)
        s.expect(r"vorma 2\.20\.0\.0: .*\n" + PROMPT)
        s.type("6*7\r")
        s.expect(PROMPT)
        s.type(":nope\r")  # a message, like the prompt, for the terminal
        s.expect(r"unknown command ':nope'.*\n" + PROMPT)
        s.type(":q\r")
        self.assertEqual(s.status(), 0)
        with open(output) as f:
            self.assertEqual(f.read(), "42\n")

    def test_rows_header_a_command_with_blanks_and_the_status_after_a_failure(self):
        s = Session(self.home, "--rows")
        s.expect(r"\nlength  value {19}numeric\n" + PROMPT)
        s.type("1/0\r")
        s.expect(r"\n     3  0 {23}False\n(?:.*\n)*" + PROMPT)
        s.type("  :quit \r")
        self.assertEqual(s.status(), 1)  # a text failed, though the session ended by :quit

    def test_an_output_that_cannot_be_written_ends_the_session(self):
        # A failing text too: its report's flush is the one that fails.
        for args, text in ([], "1"), (["--check"], "1/0"):
            s = Session(self.home, *args, output="/dev/full")
            s.expect(PROMPT)
            s.type(text + "\r")
            s.expect(r"vorma: cannot write the output\n")
            self.assertEqual(s.status(), 1, args)

    def test_a_terminal_that_cannot_be_read_fails_the_session(self):
        s = Session(self.home, outlives_hangup=True)
        s.expect(PROMPT)
        s.hang_up()
        self.assertEqual(s.status(), 1)

    def test_line_editing_and_history(self):
        if not LINE_EDITING:
            self.skipTest("vorma was built without libedit")
        s = Session(self.home)
        s.expect(PROMPT)
        s.type("n = n + 1\r")
        s.expect(r"\n1\n" + PROMPT)
        s.type("\x1b[A\r")  # Up recalls the previous line
        s.expect(r"\n2\n" + PROMPT)
        s.type("12\x01-\r")  # Ctrl-A goes to the start of the line
        s.expect(r"\n-12\n" + PROMPT)
        s.type("2*3\x7f4\r")  # Backspace
        s.expect(r"\n8\n" + PROMPT)
        s.type("\x12n + \r")  # Ctrl-R finds the last line holding "n + "
        s.expect(r"\n3\n" + PROMPT)
        s.type(":exit\r")
        self.assertEqual(s.status(), 0)
        # The history outlives the session.
        s = Session(self.home)
        s.expect(PROMPT)
        s.type("\x1b[A" * 4 + "\r")  # before :exit, n = n + 1 and 2*4
        s.expect(r"\n-12\n" + PROMPT)
        s.type("m = 9\r")
        s.expect(r"\n9\n" + PROMPT)
        s.type("\x03")  # Ctrl-C ends the session at once...
        self.assertEqual(s.status(), -signal.SIGINT)
        s = Session(self.home)  # ...and the history keeps its last line
        s.expect(PROMPT)
        s.type("\x1b[A\r")
        s.expect(r"\n9\n" + PROMPT)
        s.type(":quit\r")
        self.assertEqual(s.status(), 0)


if __name__ == "__main__":
    VORMA = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])
