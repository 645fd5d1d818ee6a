#!/usr/bin/env python3
"""Checks a built Velmarino.lv2 bundle as LV2 hosts read it:
  - sord_validate finds no error in its Turtle files against the LV2 schemas
    of Debian's lv2-dev;
  - the plug-in's identity: the one plug-in in the bundle is
    <urn:quenbar:velmarino>, and no URI in the files depends on the folder the
    bundle lies in (a relative URI resolves to a file:// one; only the bundle's
    own files may be named so, through lv2:binary and rdfs:seeAlso);
  - name, maker, instrument class and the release's version in the data;
  - lilv's lv2ls lists exactly that URI and lv2info shows an instrument with
    exactly these ports: a stereo audio output, the atom input (MIDI and
    time:Position) and the framework's own atom output, latency output,
    free-wheeling and enabled inputs.
lilv reads a folder made for the check (the schemas and this bundle only), so
an installed copy of the plug-in cannot stand in for the one checked.
  validate_lv2_bundle.py BUNDLE"""

import os
import re
import subprocess
import sys
import tempfile

URI = "urn:quenbar:velmarino"
VERSION = "1.0.0"
LV2 = "http://lv2plug.in/ns/lv2core#"
ATOM = "http://lv2plug.in/ns/ext/atom#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
BUNDLE_LINKS = {LV2 + "binary", "http://www.w3.org/2000/01/rdf-schema#seeAlso"}

# symbol: (port types as lv2info prints them, what the port is)
EXPECTED_PORTS = {
    "audio_out_1": ({LV2 + "AudioPort", LV2 + "OutputPort"}, "left output"),
    "audio_out_2": ({LV2 + "AudioPort", LV2 + "OutputPort"}, "right output"),
    "in": ({ATOM + "AtomPort", LV2 + "InputPort"}, "MIDI and transport input"),
    "out": ({ATOM + "AtomPort", LV2 + "OutputPort"}, "the framework's atom output"),
    "latency": ({LV2 + "ControlPort", LV2 + "OutputPort"}, "the framework's latency report"),
    "freeWheeling": ({LV2 + "ControlPort", LV2 + "InputPort"}, "the framework's free-wheeling input"),
    "enabled": ({LV2 + "ControlPort", LV2 + "InputPort"}, "the framework's bypass input"),
}

failures = []


def check(condition, message):
    print(("ok: " if condition else "FAILED: ") + message)
    if not condition:
        failures.append(message)


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env)


def schema_files():
    listed = run(["dpkg", "-L", "lv2-dev"]).stdout.split()
    return sorted(path for path in listed if path.endswith(".ttl") and os.path.isfile(path))


def triples(ttl_file):
    """(subject, predicate, object) of a Turtle file, URIs resolved against
    the file's own location as a host resolves them."""
    base = "file://" + os.path.abspath(ttl_file)
    out = run(["sordi", "-i", "turtle", "-o", "ntriples", base, base])
    if out.returncode != 0:
        raise SystemExit(f"sordi cannot read {ttl_file}: {out.stderr.strip()}")
    pattern = re.compile(r'^(\S+) <([^>]*)> (.*) \.$')
    result = []
    for line in out.stdout.splitlines():
        match = pattern.match(line)
        if match:
            result.append((match.group(1).strip("<>"), match.group(2), match.group(3).strip()))
    return result


def lv2info_ports(text):
    """{symbol: set of types} from lv2info's port sections."""
    ports = {}
    for section in re.split(r"\n\tPort \d+:\n", text)[1:]:
        symbol = re.search(r"Symbol:\s+(\S+)", section)
        types = re.search(r"Type:\s+((?:\S+\s*\n\t\t\s+)*\S+)", section)
        if symbol and types:
            ports[symbol.group(1)] = set(types.group(1).split())
    return ports


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: validate_lv2_bundle.py BUNDLE")
    bundle = os.path.abspath(sys.argv[1])
    ttl_files = sorted(os.path.join(bundle, name) for name in os.listdir(bundle) if name.endswith(".ttl"))
    check({"manifest.ttl", "dsp.ttl", "ui.ttl"} <= {os.path.basename(f) for f in ttl_files},
          f"the bundle has manifest.ttl, dsp.ttl and ui.ttl: {[os.path.basename(f) for f in ttl_files]}")

    schemas = schema_files()
    validation = run(["sord_validate", *schemas, *ttl_files])
    report = (validation.stdout + validation.stderr).strip()
    check(validation.returncode == 0 and "Found 0 errors" in report,
          "sord_validate finds no error: " + (report.splitlines()[0] if report else "(no output)")
          + ("" if validation.returncode == 0 else "\n" + report))

    data = [t for f in ttl_files for t in triples(f)]
    plugins = {s for s, p, o in data if p == RDF_TYPE and o == f"<{LV2}Plugin>"}
    check(plugins == {URI}, f"the bundle declares one plug-in, <{URI}>: {sorted(plugins)}")
    folder_bound = sorted({f"{s} {p} {o}" for s, p, o in data
                           if (s.startswith("file:") or (o.startswith("<file:") and p not in BUNDLE_LINKS))})
    check(not folder_bound, "no URI depends on the bundle's folder" + "".join("\n    " + t for t in folder_bound))
    facts = {(s, p, o) for s, p, o in data}
    for predicate, value, what in [(RDF_TYPE, f"<{LV2}InstrumentPlugin>", "an instrument plug-in"),
                                   ("http://usefulinc.com/ns/doap#name", '"Velmarino"', "named Velmarino")]:
        check((URI, predicate, value) in facts, f"<{URI}> is {what}")
    check(any(p == "http://xmlns.com/foaf/0.1/name" and o == '"Quenbar"' for s, p, o in data), "the maker is Quenbar")
    check(any(p == "http://usefulinc.com/ns/doap#revision" and o == f'"{VERSION}"' for s, p, o in data),
          f"the release's version is {VERSION}")

    with tempfile.TemporaryDirectory(prefix="velmarino-lv2-path-") as lv2_path:
        for schema_bundle in sorted({os.path.dirname(f) for f in schemas}):
            os.symlink(schema_bundle, os.path.join(lv2_path, os.path.basename(schema_bundle)))
        os.symlink(bundle, os.path.join(lv2_path, "Velmarino.lv2"))
        env = dict(os.environ, LV2_PATH=lv2_path)
        listed = run(["lv2ls"], env).stdout.split()
        check(listed == [URI], f"lv2ls lists exactly {URI}: {listed}")
        info = run(["lv2info", URI], env)
        text = info.stdout
        check(info.returncode == 0, f"lv2info reads {URI}: {info.stderr.strip()}")

    for label, expected in [("Name", "Velmarino"), ("Class", "Instrument Plugin"), ("Author", "Quenbar")]:
        found = re.search(rf"^\t{label}:\s+(.*)$", text, re.MULTILINE)
        check(found is not None and found.group(1).strip() == expected,
              f"lv2info {label}: {expected!r} (got {found.group(1).strip() if found else None!r})")
    ports = lv2info_ports(text)
    for symbol, (types, what) in EXPECTED_PORTS.items():
        check(ports.get(symbol) == types, f"port {symbol} ({what}): {sorted(ports.get(symbol, []))}")
    extra = sorted(set(ports) - set(EXPECTED_PORTS))
    check(not extra, f"no other port: {extra}")
    in_port = {s for s, p, o in data if p == LV2 + "symbol" and o == '"in"'}
    supports = {o for s, p, o in data if s in in_port and p == ATOM + "supports"}
    check({"<http://lv2plug.in/ns/ext/midi#MidiEvent>", "<http://lv2plug.in/ns/ext/time#Position>"} <= supports,
          f"the atom input takes MIDI and time:Position: {sorted(supports)}")

    print(f"LV2 bundle {bundle}: {len(failures)} check(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
