#!/usr/bin/env python3
"""Fails when an #include crosses a layer the wrong way.

Reads the allowed edges from layers.txt beside this file, then every C++ file tracked below the
project folder given as the only argument, and prints each include that the table does not allow.
"""
import fnmatch
import pathlib
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def read_table(path):
    allowed, patterns = {}, {}
    for line in path.read_text().splitlines():
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        name, _, rest = line.partition(':')
        name, targets = name.strip(), rest.split()
        if name.startswith('qt-'):
            patterns[name] = targets
        else:
            allowed[name] = set(targets) | {name}
    return allowed, patterns


def layer_of(path, layers):
    # The longest matching folder wins: platform/core before platform.
    best = None
    for layer in layers:
        if path == layer or path.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def matches(path, globs):
    return any(fnmatch.fnmatch(path, g) for g in globs)


def violations(root, allowed, patterns):
    files = subprocess.run(['git', 'ls-files', '*.cpp', '*.h'], cwd=root, check=True,
                           capture_output=True, text=True).stdout.split()
    for source in files:
        source_layer = layer_of(source, allowed)
        if source_layer is None:
            yield f'{source}: folder not in the layer table'
            continue
        text = (root / source).read_text(encoding='utf-8', errors='replace')
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, target = match.groups()
            where = f'{source}:{number}: {target}'
            if kind == '<':
                is_qt = re.match(r'Q[A-Za-z]|qt', target)
                if is_qt and source_layer != 'platform/qt' and not matches(
                        source, patterns.get('qt-headers', [])):
                    yield f'{where}: Qt header outside the Qt peers'
                continue
            target_layer = layer_of(target, allowed)
            if target_layer is None:
                continue  # a file beside the source, not rooted at the project
            if target_layer == 'platform/qt' and source_layer != 'platform/qt':
                if not matches(source, patterns.get('qt-peers', [])):
                    yield f'{where}: only the program, the tools and the peer tests use the Qt peers'
                continue
            if target_layer not in allowed[source_layer]:
                yield f'{where}: {source_layer} may not include {target_layer}'


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
    allowed, patterns = read_table(pathlib.Path(__file__).with_name('layers.txt'))
    found = list(violations(root, allowed, patterns))
    for line in found:
        print(line)
    print(f'check_layers: {len(found)} include(s) cross a layer the wrong way')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
