#!/usr/bin/env python3
"""Finds include loops among the units of src/ (a header and its .cpp counted
as one unit): prints each loop's units and fails when there is one.

    scripts/include_loops.py [SRC_DIR]
"""
import os
import re
import sys

src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
edges = {}
for folder, _, names in os.walk(src):
    for name in names:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(folder, name)
        unit = os.path.relpath(path, src).rsplit(".", 1)[0]
        edges.setdefault(unit, set())
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = re.match(r'\s*#include "(.*)\.(h|cpp)"', line)
                if m and m.group(1) != unit:
                    edges[unit].add(m.group(1))

# Tarjan's strongly connected components: a component of two units or more is a loop.
index, low, stack, on_stack, loops, counter = {}, {}, [], set(), [], [0]
def visit(u):
    index[u] = low[u] = counter[0]
    counter[0] += 1
    stack.append(u)
    on_stack.add(u)
    for v in edges.get(u, ()):
        if v not in index:
            visit(v)
            low[u] = min(low[u], low[v])
        elif v in on_stack:
            low[u] = min(low[u], index[v])
    if low[u] == index[u]:
        component = []
        while True:
            w = stack.pop()
            on_stack.discard(w)
            component.append(w)
            if w == u:
                break
        if len(component) > 1:
            loops.append(sorted(component))

sys.setrecursionlimit(10000)
for unit in sorted(edges):
    if unit not in index:
        visit(unit)
for loop in loops:
    print("include loop: " + " ".join(loop))
print(f"{len(edges)} units, {len(loops)} include loops")
sys.exit(1 if loops else 0)
