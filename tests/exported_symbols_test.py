#!/usr/bin/env python3
"""exported_symbols_test.py LIBRARY INCLUDE_DIR [OBJDUMP]: checks that the
shared library (libquorvane.so, or quorvane.dll with the mingw objdump)
shows exactly the public interface its headers declare: every C function
of quorvane.h and nothing else of C; of C++, only the classes and functions
the headers in quorvane/ mark QUORVANE_API and their members, and every
member function declared there without a body present. Prints each symbol
that breaks this and fails."""
import pathlib
import re
import subprocess
import sys


def exported_names(library, objdump):
    if library.endswith(".dll"):
        listing = subprocess.run([objdump, "-p", library], check=True, capture_output=True,
                                 text=True).stdout
        table = listing.split("[Ordinal/Name Pointer] Table", 1)[1]
        return re.findall(r"^\s*\[\s*\d+\] (\S+)$", table, re.M)
    listing = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", library],
                             check=True, capture_output=True, text=True).stdout
    return [line.split()[0] for line in listing.splitlines() if line.strip()]


def demangled(names):
    output = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                            capture_output=True, text=True).stdout
    return output.splitlines()


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def brace_body(text, start):
    """The text between the brace at `start` and its match."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[start + 1:i], i
    raise ValueError("unbalanced braces")


def flattened(body):
    """The body with each nested {...} replaced by {}."""
    out, depth = [], 0
    for char in body:
        if char == "{":
            if depth == 0:
                out.append("{}")
            depth += 1
        elif char == "}":
            depth -= 1
        elif depth == 0:
            out.append(char)
    return "".join(out)


def function_name(declaration):
    """The name before a declaration's parameter list, or None."""
    depth = 0
    for i, char in enumerate(declaration):
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif char == "(" and depth == 0:
            found = re.search(r"(~?\w+|operator\s*\S+?)\s*$", declaration[:i])
            return re.sub(r"\s+", "", found.group(1)) if found else None
    return None


def split_scope(name):
    """'quorvane::Archive::Open(...)' -> ['quorvane', 'Archive', 'Open']."""
    depth, parts, current = 0, [], ""
    i = 0
    while i < len(name):
        char = name[i]
        if char in "<(":
            if depth == 0 and char == "(":
                break
            depth += 1
        elif char in ">)":
            depth -= 1
        if depth == 0 and name.startswith("::", i):
            parts.append(current)
            current = ""
            i += 2
            continue
        current += char
        i += 1
    parts.append(current.strip())
    return parts


def public_cxx(include_dir):
    """Classes (name -> (allowed members, required members)) and free
    functions the C++ headers mark QUORVANE_API."""
    classes, functions = {}, set()
    for header in sorted((include_dir / "quorvane").glob("*.h")):
        text = without_comments(header.read_text())
        text = re.sub(r"^\s*#.*$", "", text, flags=re.M)
        for match in re.finditer(r"\b(?:class|struct)\s+QUORVANE_API\s+(\w+)[^;{]*\{", text):
            name = match.group(1)
            body, _ = brace_body(text, match.end() - 1)
            allowed = {name, "~" + name, "operator="}
            required = set()
            for piece in re.split(r";|\{\}", flattened(body)):
                member = function_name(piece)
                if member is None:
                    continue
                allowed.add(member)
            for piece in re.findall(r"[^;{}]*(?:;|\{\})", flattened(body)):
                member = function_name(piece)
                inline = piece.endswith("{}") or re.search(r"=\s*(default|delete|0)\s*;$", piece)
                if member is not None and not inline:
                    required.add(member)
            classes[name] = (allowed, required)
        for match in re.finditer(r"^QUORVANE_API\s+[^;{]*?(\w+)\s*\(", text, re.M):
            functions.add(match.group(1))
    return classes, functions


def main():
    library, include_dir = sys.argv[1], pathlib.Path(sys.argv[2])
    objdump = sys.argv[3] if len(sys.argv) > 3 else "objdump"
    names = exported_names(library, objdump)
    c_header = without_comments((include_dir / "quorvane.h").read_text())
    c_functions = set(re.findall(r"QUORVANE_API\s[^;]*?\b(quorvane_\w+)\s*\(", c_header))
    classes, functions = public_cxx(include_dir)
    if not c_functions or not classes or not functions:
        print("found no public declarations: the headers' shape has changed")
        return 1

    wrong, seen_c, seen_members = [], set(), set()
    cxx = [name for name in names if name.startswith("_Z")]
    for name in names:
        if name.startswith("_Z"):
            continue
        if name in c_functions:
            seen_c.add(name)
        else:
            wrong.append(f"{name}: not a function of quorvane.h")
    for mangled, name in zip(cxx, demangled(cxx)):
        scope = re.sub(r"^(typeinfo name for|typeinfo for|vtable for) ", "", name)
        parts = split_scope(scope)
        if parts[0] != "quorvane":
            wrong.append(f"{name}: outside the quorvane namespace")
        elif len(parts) == 2 and (parts[1] in functions or parts[1] in classes):
            seen_members.add(("", parts[1]))
        elif len(parts) == 3 and parts[1] in classes and parts[2] in classes[parts[1]][0]:
            seen_members.add((parts[1], parts[2]))
        else:
            wrong.append(f"{name}: not declared QUORVANE_API in the C++ headers")
    for function in sorted(c_functions - seen_c):
        wrong.append(f"{function}: declared in quorvane.h, not shown")
    for function in sorted(functions):
        if ("", function) not in seen_members:
            wrong.append(f"quorvane::{function}: declared, not shown")
    for class_name, (_, required) in sorted(classes.items()):
        for member in sorted(required):
            if (class_name, member) not in seen_members:
                wrong.append(f"quorvane::{class_name}::{member}: declared, not shown")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
