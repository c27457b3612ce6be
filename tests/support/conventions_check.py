#!/usr/bin/env python3
"""Holds the sources to the project's conventions (the README's layout section):

- type names: classes and structs C..., interfaces I..., enums E..., host
  records Host...; test fixtures are named as the test suites they hold;
  the records of the public headers keep their names;
- include guards: MATROSKAENC_ and the header's path (public headers: the
  path below include/matroskaenc/), upper case, '_' for '/' and '.';
- braces around every body of if, else, for, while and do;
- clang-format's layout (the repository's .clang-format).

usage: conventions_check.py SOURCE-DIR [CLANG-FORMAT]
Prints one line per breach (file:line: what) and exits 1 when there is one.
"""
import re
import subprocess
import sys

TYPE_PREFIX = re.compile(r"(C[A-Z0-9]|I[A-Z]|Host[A-Z])")
ENUM_PREFIX = re.compile(r"E[A-Z0-9]")
TYPE_DECLARATION = re.compile(
    r"\b(struct|class|union)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(:[^{;]*)?\{")
ENUM_DECLARATION = re.compile(r"\benum\s+(?:class\s+|struct\s+)?([A-Za-z_]\w*)")
# A control statement whose body does not open a brace on its line.
BRACELESS_BODY = re.compile(
    r"^\s*(?:\}\s*else\s+if|else\s+if|if|for|while)\s*\(.*\)\s*\\?$|^\s*(?:\}\s*)?(?:else|do)\s*\\?$")
PUBLIC_HEADERS = "include/matroskaenc/"


def blank_comments_and_literals(source):
    """The source with comments and string and character literals blanked
    (newlines kept), so that only code is matched."""
    out = []
    i, n = 0, len(source)
    while i < n:
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end < 0 else end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
        else:
            raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]{0,16})\(', source[i:i + 24])
            if raw and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
                close = ")" + raw.group(1) + '"'
                end = source.find(close, i + raw.end())
                end = n if end < 0 else end + len(close)
            elif source[i] == '"' or (source[i] == "'" and not source[i - 1:i].isdigit()):
                quote, end = source[i], i + 1
                while end < n and source[end] != quote and source[end] != "\n":
                    end += 2 if source[end] == "\\" else 1
                end = min(end + 1, n)
            else:
                out.append(source[i])
                i += 1
                continue
        out.append("".join(c if c == "\n" else " " for c in source[i:end]))
        i = end
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def expected_guard(path):
    below = path[len(PUBLIC_HEADERS):] if path.startswith(PUBLIC_HEADERS) else path
    return "MATROSKAENC_" + re.sub(r"[^A-Za-z0-9]", "_", below).upper()


def fixtures_of(codes):
    """Classes deriving from a googletest class, or from such a class."""
    found = set()
    grew = True
    while grew:
        grew = False
        for code in codes.values():
            for match in TYPE_DECLARATION.finditer(code):
                name, bases = match.group(2), match.group(3) or ""
                if name in found:
                    continue
                if "testing::" in bases or any(re.search(r"\b%s\b" % f, bases) for f in found):
                    found.add(name)
                    grew = True
    return found


def type_breaches(path, code, fixtures):
    if path.startswith(PUBLIC_HEADERS):
        return []
    breaches = []
    for match in ENUM_DECLARATION.finditer(code):
        if not ENUM_PREFIX.match(match.group(1)):
            breaches.append((line_of(code, match.start()), "enum %s: E prefix" % match.group(1)))
    for match in TYPE_DECLARATION.finditer(code):
        name = match.group(2)
        if "enum" in code[max(0, match.start() - 6):match.start()]:
            continue
        if not TYPE_PREFIX.match(name) and name not in fixtures:
            breaches.append((line_of(code, match.start()), "type %s: C or I prefix" % name))
    return breaches


def guard_breaches(path, source):
    want = expected_guard(path)
    if re.search(r"^#ifndef %s\n#define %s\n" % (want, want), source, re.M):
        return []
    return [(1, "include guard: %s" % want)]


def brace_breaches(code):
    return [(number, "body without braces")
            for number, line in enumerate(code.split("\n"), 1) if BRACELESS_BODY.match(line)]


def format_breaches(top, paths, clang_format):
    result = subprocess.run([clang_format, "--dry-run", "--Werror"] + paths, cwd=top,
                            capture_output=True, text=True)
    breaches = set()
    for line in result.stderr.splitlines():
        match = re.match(r"(.+?):(\d+):\d+: error:", line)
        if match:
            breaches.add("%s:%s: layout differs from clang-format's" % match.groups())
    return sorted(breaches)


def main():
    top = sys.argv[1]
    clang_format = sys.argv[2] if len(sys.argv) > 2 else "clang-format"
    listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=top, capture_output=True,
                            text=True, check=True).stdout.split()
    sources = {path: open("%s/%s" % (top, path), encoding="utf-8").read() for path in listed}
    codes = {path: blank_comments_and_literals(source) for path, source in sources.items()}
    fixtures = fixtures_of(codes)
    report = []
    for path in listed:
        found = type_breaches(path, codes[path], fixtures) + brace_breaches(codes[path])
        if path.endswith(".h"):
            found += guard_breaches(path, sources[path])
        report += ["%s:%d: %s" % (path, number, what) for number, what in sorted(found)]
    report += format_breaches(top, listed, clang_format)
    for line in report:
        print(line)
    print("%d sources, %d breaches of the conventions" % (len(listed), len(report)))
    return 1 if report else 0


if __name__ == "__main__":
    sys.exit(main())
