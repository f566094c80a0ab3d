"""Keeps the examples of README.md true, by running them through vorma.

Run: python3 readme_test.py PATH-TO-vorma PATH-TO-README.md

Two kinds of example are checked:
- rows of every Markdown table with a "Text" and a "Gives" column: the text (one code span)
  is evaluated with `vorma --kind` in a fresh process and must give what the row says,
  "`VALUE` KIND" or "error N" (rows whose Gives cell is empty are not checked);
- ```console blocks: each "$ command" line is run by bash with vorma first on PATH, and its
  standard output and standard error together must be the lines that follow it.
"""
import os
import re
import subprocess
import sys

CODE_SPAN = re.compile(r"^`([^`]*)`$")


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def table_examples(lines):
    """(line number, text, gives) for every checked table row."""
    columns = None
    for number, line in enumerate(lines, 1):
        if not line.startswith("|"):
            columns = None
            continue
        row = cells(line)
        if columns is None:
            columns = row
            continue
        if set(row) <= {"---", ""} or "Text" not in columns or "Gives" not in columns:
            continue
        text = CODE_SPAN.match(row[columns.index("Text")])
        gives = row[columns.index("Gives")]
        if text and gives:
            yield number, text.group(1), gives


def console_examples(lines):
    """(line number, command, expected output) for every command of a console block."""
    in_block = False
    command = None
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            if command is not None:
                yield start, command, "".join(expected)
                command = None
            in_block = line.strip() == "```console" and not in_block
            continue
        if not in_block:
            continue
        if line.startswith("$ "):
            if command is not None:
                yield start, command, "".join(expected)
            start, command, expected = number, line[2:].rstrip("\n"), []
        else:
            expected.append(line)


def check_table_row(vorma, text, gives):
    result = subprocess.run([vorma, "--kind", "--", text], capture_output=True, text=True,
                            timeout=30)
    error = re.fullmatch(r"error (\d+)", gives)
    if error:
        expected = f"vorma: error {error.group(1)}:"
        return result.returncode == 1 and result.stderr.startswith(expected), result.stderr
    value = re.fullmatch(r"`([^`]*)` (integer|real)", gives)
    if not value:
        return False, f"cannot read the Gives cell {gives!r}"
    expected = f"{value.group(1)} {value.group(2)}\n"
    return result.returncode == 0 and result.stdout == expected, result.stdout + result.stderr


def main(vorma, readme):
    with open(readme, encoding="utf-8") as f:
        lines = f.readlines()
    env = dict(os.environ, PATH=os.path.dirname(vorma) + os.pathsep + os.environ["PATH"])
    failures = 0
    checked = 0
    for number, text, gives in table_examples(lines):
        ok, got = check_table_row(vorma, text, gives)
        checked += 1
        if not ok:
            failures += 1
            print(f"README.md:{number}: {text!r} should give {gives}, vorma says:\n{got}")
    for number, command, expected in console_examples(lines):
        result = subprocess.run(["bash", "-c", command], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True,
                                env=env, timeout=30)
        checked += 1
        if result.stdout != expected:
            failures += 1
            print(f"README.md:{number}: $ {command}\nexpected:\n{expected}got:\n{result.stdout}")
    print(f"{checked} examples checked, {failures} wrong")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]), sys.argv[2]))
