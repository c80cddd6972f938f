#!/usr/bin/env python3
"""Checks the direction of the includes between the source folders.

Two rules, both about the project's own headers ("folder/File.h"):
  1. base/ includes nothing but base/; the protocol and model folders (device/, keys/,
     macros/, vkbd/, top level only) include only the core's own folders and base/, never the
     user interface, the platform or a program;
  2. no folder includes a folder that includes it back, directly or round a longer loop.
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
SKIPPED = {"build", ".git", "tests", "bench", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE = {".h", ".hpp", ".c", ".cpp"}


def sources():
    for path in sorted(ROOT.rglob("*")):
        relative = path.relative_to(ROOT)
        if relative.parts[0] in SKIPPED or path.suffix not in SOURCE or not path.is_file():
            continue
        yield relative


def includes(relative):
    text = (ROOT / relative).read_text(encoding="utf-8", errors="replace")
    for name in INCLUDE.findall(text):
        if "/" in name and (ROOT / name).exists():
            yield name


def folder(path):
    return str(pathlib.PurePosixPath(path).parent)


def main():
    problems = []
    graph = {}
    where = {}
    count = 0
    for relative in sources():
        own = folder(relative.as_posix())
        for name in includes(relative):
            count += 1
            target = folder(name)
            if own != target:
                graph.setdefault(own, set()).add(target)
                where.setdefault((own, target), f"{relative.as_posix()} includes {name}")
            top = relative.parts[0]
            allowed = ALLOWED.get(top)
            if allowed and len(relative.parts) == 2 and name.split("/")[0] not in allowed:
                problems.append(f"{relative.as_posix()}: includes {name}, outside "
                                f"{', '.join(sorted(allowed))}")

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
