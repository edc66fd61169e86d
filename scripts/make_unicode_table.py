#!/usr/bin/python3
"""make_unicode_table.py: writes console/unshown_code_points.cc, the ranges of
code points a terminal must not be sent as they are: the general categories
Cc (controls), Cf (format characters such as U+202E), Cs (surrogates), Co
(private use), Cn (unassigned), Zl and Zp (line and paragraph separators).
Run it with the system's Python 3 when its Unicode version moves on:
    /usr/bin/python3 scripts/make_unicode_table.py
The build and the tests use the committed file and need no Python."""
import os
import sys
import unicodedata

UNSHOWN = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp"}


def ranges():
    first = None
    for code_point in range(0x110000):
        unshown = unicodedata.category(chr(code_point)) in UNSHOWN
        if unshown and first is None:
            first = code_point
        elif not unshown and first is not None:
            yield first, code_point - 1
            first = None
    if first is not None:
        yield first, 0x10FFFF


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    rows = ["    {0x%04X, 0x%04X}," % r for r in ranges()]
    text = (
        "// Written by scripts/make_unicode_table.py from Unicode "
        + unicodedata.unidata_version
        + "; do not edit.\n"
        '#include "console/unshown_code_points.h"\n\n'
        "#include <algorithm>\n#include <iterator>\n\n"
        "namespace console {\n\nnamespace {\n\n"
        "struct CodePointRange {\n  uint32_t first;\n  uint32_t last;\n};\n\n"
        "// Sorted, apart from each other, each range closed.\n"
        "// clang-format off\n"
        "constexpr CodePointRange kUnshown[] = {\n"
        + "\n".join(rows)
        + "\n};\n// clang-format on\n\n}  // namespace\n\n"
        "bool IsUnshownCodePoint(uint32_t code_point) {\n"
        "  const auto after = std::upper_bound(\n"
        "      std::begin(kUnshown), std::end(kUnshown), code_point,\n"
        "      [](uint32_t value, const CodePointRange& range) { return value < range.first; });\n"
        "  return after != std::begin(kUnshown) && code_point <= std::prev(after)->last;\n"
        "}\n\n}  // namespace console\n"
    )
    with open(os.path.join(root, "console", "unshown_code_points.cc"), "w") as out:
        out.write(text)
    print("%d ranges" % len(rows), file=sys.stderr)


if __name__ == "__main__":
    main()
