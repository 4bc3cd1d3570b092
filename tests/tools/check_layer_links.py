#!/usr/bin/env python3
"""Checks that no core folder links to a function only a folder above it defines: a declaration
in a lower folder whose one definition lies higher up ties the lower folder to the higher one as
an include would. Each folder is its own static library; nm tells what each one defines and what
it leaves undefined.

  check_layer_links.py <nm> base=<lib> stores=<lib> media=<lib> connectors=<lib> engine=<lib> api=<lib>

Any such link fails: what a lower folder needs of the runtime above it is handed down to it (the
runtime's parts live in core/base, and the runtime takes them over), never reached by name."""
import re
import subprocess
import sys

UNDEFINED = re.compile(r"^(.*) [A-Za-z]$")
DEFINED = re.compile(r"^(.*) [A-Za-z] [0-9a-f]+( [0-9a-f]+)?$")


def symbols(nm, library, undefined):
    args = [nm, "-C", "-g", "--format=posix", "-u" if undefined else "--defined-only", library]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    # posix format: "<name> <type>" for an undefined symbol, "<name> <type> <value> [<size>]" for a
    # defined one; the name may hold spaces. Lines of archive members end with ':'.
    line_form = UNDEFINED if undefined else DEFINED
    names = set()
    for line in out.splitlines():
        match = line_form.match(line.rstrip())
        if match:
            names.add(match.group(1))
    return names


def main():
    nm = sys.argv[1]
    layers = [arg.split("=", 1) for arg in sys.argv[2:]]
    defined = {name: symbols(nm, lib, False) for name, lib in layers}
    failures = []
    for index, (name, lib) in enumerate(layers):
        below = set().union(*(defined[n] for n, _ in layers[: index + 1]))
        above = set().union(*(defined[n] for n, _ in layers[index + 1:])) if index + 1 < len(layers) else set()
        upward = {s for s in symbols(nm, lib, True) if s in above and s not in below}
        for s in sorted(upward):
            failures.append(f"core/{name} takes {s} from a folder above it")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(layers)} core folders link only downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
