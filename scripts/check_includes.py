#!/usr/bin/env python3
"""Checks the direction of the includes between the source folders.

The rules about the project's own headers ("folder/File.h"):
  1. base/ includes nothing but base/; the protocol and model folders (device/, keys/,
     macros/, vkbd/, top level only) include only the core's own folders and base/, never the
     user interface, the platform or a program;
  2. no folder includes a folder that includes it back, directly or round a longer loop;
  3. no widgets/ folder includes app/ (the windows use the widgets, never the other way);
  4. app/ includes nothing from cli/ (what both programs need lives in platform/ or below).
And one about the toolkit:
  5. the model folders (the top level of the core library's folders, ui/ included) include no
     Qt header (<Q...>): the model is plain C++.
Prints every include that breaks a rule and exits 1; prints a summary and exits 0 otherwise.
Run from anywhere: python3 scripts/check_includes.py
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORE = {"base", "device", "keys", "macros", "profiles", "lighting", "vkbd"}
# The folders whose top level is held to a set of folders it may include.
ALLOWED = {"base": {"base"}, "device": CORE, "keys": CORE, "macros": CORE, "vkbd": CORE}
# The top level of these folders is the core library: no Qt.
MODEL = CORE | {"ui"}
# (folder, included folder): arrows that must not exist, and why.
FORBIDDEN = [
    (re.compile(r"(^|/)widgets$"), "app", "a widget must not know the windows that use it"),
    (re.compile(r"^app$"), "cli", "the window takes what it shares with tavrixctl from platform/"),
]
SKIPPED = {"build", ".git", "tests", "bench", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
QT_INCLUDE = re.compile(r'^\s*#\s*include\s+<(Q[^>]*)>', re.MULTILINE)
SOURCE = {".h", ".hpp", ".c", ".cpp"}


def sources():
    for path in sorted(ROOT.rglob("*")):
        relative = path.relative_to(ROOT)
        if relative.parts[0] in SKIPPED or path.suffix not in SOURCE or not path.is_file():
            continue
        yield relative


def text_of(relative):
    return (ROOT / relative).read_text(encoding="utf-8", errors="replace")


def includes(relative):
    for name in INCLUDE.findall(text_of(relative)):
        if "/" in name and (ROOT / name).exists():
            yield name


def qt_includes(relative):
    return QT_INCLUDE.findall(text_of(relative))


def folder(path):
    return str(pathlib.PurePosixPath(path).parent)


def main():
    problems = []
    graph = {}
    where = {}
    count = 0
    for relative in sources():
        own = folder(relative.as_posix())
        top = relative.parts[0]
        model = top in MODEL and len(relative.parts) == 2
        for name in includes(relative):
            count += 1
            target = folder(name)
            if own != target:
                graph.setdefault(own, set()).add(target)
                where.setdefault((own, target), f"{relative.as_posix()} includes {name}")
            allowed = ALLOWED.get(top)
            if allowed and len(relative.parts) == 2 and name.split("/")[0] not in allowed:
                problems.append(f"{relative.as_posix()}: includes {name}, outside "
                                f"{', '.join(sorted(allowed))}")
            for source, forbidden, why in FORBIDDEN:
                if source.search(own) and name.split("/")[0] == forbidden:
                    problems.append(f"{relative.as_posix()}: includes {name}: {why}")
        if model:
            for name in qt_includes(relative):
                problems.append(f"{relative.as_posix()}: includes <{name}>, a Qt header in "
                                "model code")

    # Folders on a loop: depth-first search, reporting each loop once by its first edge.
    state = {}
    loops = []

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                loop = trail[trail.index(nxt):] + [nxt]
                loops.append(loop)
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    for loop in loops:
        steps = [where[(a, b)] for a, b in zip(loop, loop[1:])]
        problems.append("folders include each other: " + " -> ".join(loop) + " (" +
                        "; ".join(steps) + ")")

    for problem in problems:
        print(problem)
    edges = sum(len(targets) for targets in graph.values())
    print(f"{count} includes of the project's own headers, {edges} folder arrows, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
