#!/usr/bin/env bash
# Checks the layering of the source tree (ROOT is the repository's root):
#
# - Platform headers stay where they belong: wx only in src/app/ and editapp/ (the stage
#   editor's window; and bench/app/, which times the window, and bench/startup/, whose bare
#   frame is the start-up peer); SDL only in
#   src/audio/ and src/input/ (and bench/plexa/, whose peer uses it);
#   fluidsynth only in src/audio/; Pango, Cairo and fontconfig only in src/text/, src/app/ (it
#   presents through Cairo) and tools/ (the asset build renders with them).
# - Dependencies between folders run one way. Every folder of src/, tools/ and bench/ is a node;
#   a quoted include of "x/..." where src/x/ exists is an edge to src/x/, and a bare include
#   ("DarFile.h") that is not the folder's own file is an edge to the tools/ or bench/ folder
#   that holds it. Any cycle fails, and so does a src/ folder that reaches tools/ or bench/.
#   editapp/, the stage editor, is one node above them all: nothing may include its files.
set -u
root=${1:?usage: check_layering.sh ROOT}
exec python3 - "$root" <<'EOF'
import os, re, sys

root = sys.argv[1]
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
sources = ('.h', '.hpp', '.cpp', '.cc', '.c')
failures = []

def folders(top):
    base = os.path.join(root, top)
    if not os.path.isdir(base):
        return []
    return sorted(d for d in os.listdir(base) if os.path.isdir(os.path.join(base, d)))

nodes = {f'{top}/{d}' for top in ('src', 'tools', 'bench') for d in folders(top)}
# The stage editor's program: one folder at the top, above everything else.
if os.path.isdir(os.path.join(root, 'editapp')):
    nodes.add('editapp')
src_folders = {d for d in folders('src')}
# Bare names of the tools' and benchmarks' own headers, for includes through their folders.
owners = {}
for node in sorted(nodes):
    if node.startswith('src/'):
        continue
    for dirpath, _, files in os.walk(os.path.join(root, node)):
        for f in files:
            owners.setdefault(f, set()).add(node)

platform = [
    ('wxWidgets', re.compile(r'^wx/'), {'src/app', 'editapp', 'bench/app', 'bench/startup'}),
    ('SDL', re.compile(r'^(SDL|SDL2/)'), {'src/audio', 'src/input', 'bench/plexa'}),
    ('fluidsynth', re.compile(r'^fluidsynth'), {'src/audio'}),
    ('Pango/Cairo', re.compile(r'^(pango|cairo|fontconfig|librsvg)'),
     {'src/text', 'src/app'} | {n for n in nodes if n.startswith('tools/')}),
]

edges = {n: {} for n in nodes}  # node -> {other node: first "file:line: include"}
for node in sorted(nodes):
    for dirpath, _, files in os.walk(os.path.join(root, node)):
        for f in sorted(files):
            if not f.endswith(sources):
                continue
            path = os.path.join(dirpath, f)
            rel = os.path.relpath(path, root)
            with open(path, encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    m = include.match(line)
                    if not m:
                        continue
                    quoted, name = m.group(1) == '"', m.group(2)
                    where = f'{rel}:{number}: {line.strip()}'
                    for what, pattern, allowed in platform:
                        if pattern.match(name) and node not in allowed:
                            failures.append(f'{what} header in {node}/: {where}')
                    if not quoted:
                        continue
                    first = name.split('/')[0]
                    targets = set()
                    if '/' in name and first in src_folders:
                        targets.add(f'src/{first}')
                    elif '/' not in name and not os.path.exists(os.path.join(dirpath, name)):
                        targets |= owners.get(name, set())
                    for target in targets - {node}:
                        edges[node].setdefault(target, where)

for node in sorted(nodes):
    for target, where in sorted(edges[node].items()):
        if node.startswith('src/') and not target.startswith('src/'):
            failures.append(f'{node}/ reaches {target}/, which sits above src/: {where}')
        elif target == 'editapp':
            failures.append(f'{node}/ reaches editapp/, the stage editor: {where}')

# Cycles: the strongly connected components with more than one folder (Tarjan).
index, low, stack, on_stack, components = {}, {}, [], set(), []
def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v)
    on_stack.add(v)
    for w in sorted(edges[v]):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        component = []
        while True:
            w = stack.pop()
            on_stack.discard(w)
            component.append(w)
            if w == v:
                break
        if len(component) > 1:
            components.append(sorted(component))
for v in sorted(nodes):
    if v not in index:
        visit(v)
for component in components:
    failures.append('folders depend on each other: ' + ', '.join(c + '/' for c in component))
    for v in component:
        for w, where in sorted(edges[v].items()):
            if w in component:
                failures.append(f'  {v}/ -> {w}/: {where}')

for f in failures:
    print('layering: ' + f)
if failures:
    sys.exit(1)
print(f'layering: ok ({len(nodes)} folders, '
      f'{sum(len(e) for e in edges.values())} dependencies, no cycle)')
EOF
