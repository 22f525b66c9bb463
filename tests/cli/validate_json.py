#!/usr/bin/env python3
"""Checks JSON lines that quorvane-cli wrote against the schemas it installs.

    validate_json.py SCHEMA_DIR [--all] [FILE...]

Reads one JSON object a line from the files, or from stdin. An object with "error" is a refused
command line (usage-error.schema.json), one with "command" that command's --json output
(COMMAND.schema.json), any other a line of the provisioning record (record.schema.json).
With --all, every schema of SCHEMA_DIR must have been used by some line. Exits 1 naming each
line that does not follow its schema, 0 when all do.
"""

import json
import pathlib
import sys

import jsonschema


def schema_name(value):
    if not isinstance(value, dict):
        return "record"
    if "error" in value:
        return "usage-error"
    if "command" in value:
        return str(value["command"])
    return "record"


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    schema_dir = pathlib.Path(argv[1])
    rest = argv[2:]
    want_all = "--all" in rest
    files = [f for f in rest if f != "--all"]
    validators = {}
    for path in sorted(schema_dir.glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[path.name[: -len(".schema.json")]] = jsonschema.Draft202012Validator(schema)
    if not validators:
        print(f"no schemas in {schema_dir}", file=sys.stderr)
        return 2

    sources = [(f, open(f, encoding="utf-8")) for f in files] or [("<stdin>", sys.stdin)]
    used = set()
    faults = 0
    lines = 0
    for name, source in sources:
        for number, line in enumerate(source, 1):
            if not line.strip():
                continue
            lines += 1
            where = f"{name}:{number}"
            try:
                value = json.loads(line)
            except ValueError as e:
                print(f"{where}: not JSON: {e}", file=sys.stderr)
                faults += 1
                continue
            kind = schema_name(value)
            validator = validators.get(kind)
            if validator is None:
                print(f"{where}: no schema {kind}.schema.json", file=sys.stderr)
                faults += 1
                continue
            used.add(kind)
            for error in sorted(validator.iter_errors(value), key=lambda e: list(e.path)):
                field = "/".join(str(p) for p in error.path) or "(the object)"
                print(f"{where}: {kind}: {field}: {error.message}", file=sys.stderr)
                faults += 1
    if lines == 0:
        print("no JSON lines to check", file=sys.stderr)
        faults += 1
    if want_all:
        for kind in sorted(set(validators) - used):
            print(f"{kind}.schema.json: no line used it", file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
