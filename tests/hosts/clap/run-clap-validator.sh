#!/usr/bin/env bash
# CLAP's own validator on the built .clap: every test that applies to an audio effect passes,
# with no warning, and the tests it skips are exactly the ones listed below, each for its reason.
# The user presets folder holds presets stored by another program, so that the preset-discovery
# tests crawl and load the user location as well as the factory programs.
#
#   run-clap-validator.sh PLUGIN.clap PRESET_WRITER
set -euo pipefail

plugin=$1
writer=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)

validator=$(bash "$here/scripts/build-clap-validator.sh")

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
"$writer" store 3 "Validator" >/dev/null

VALIDATOR=$validator PLUGIN=$plugin python3 - <<'PYTHON'
import json, os, subprocess, sys

validator, plugin = os.environ["VALIDATOR"], os.environ["PLUGIN"]

# Skipped, and why: none of them applies to this plug-in.
expected_skips = {
    "process-audio-double-out-of-place": "64-bit audio: the plug-in processes 32-bit samples only",
    "process-audio-double-in-place": "64-bit audio: the plug-in processes 32-bit samples only",
    "process-note-out-of-place-basic": "notes: an audio effect with no note input port",
    "process-note-inconsistent": "notes: an audio effect with no note input port",
    "process-note-wildcard": "notes: an audio effect with no note input port",
    "layout-audio-ports-activation": "the optional audio-ports-activation extension: its ports are always active",
    "layout-audio-ports-config": "the optional audio-ports-config extension: one stereo (or mono) pair, no configurations to choose",
    "layout-configurable-audio-ports": "the optional configurable-audio-ports extension: the host cannot reshape its ports",
}
# Measures time against time: on a machine shared with other builds one slow run is no finding.
timing_tests = {"process-audio-denormals"}

def run(*extra):
    output = subprocess.run([validator, "validate", "--hide-output", "--json", *extra, plugin],
                            capture_output=True, text=True, timeout=900)
    try:
        return json.loads(output.stdout)["results"]
    except (ValueError, KeyError):
        sys.exit("clap-validator gave no report:\n" + output.stdout + output.stderr)

def name(result):
    test = result["test"]
    return next(iter(test.values()))["test"]

results = run()
for index, result in enumerate(results):
    if name(result) in timing_tests and result["status"]["code"] == "warning":
        for attempt in range(3):
            print(f"{name(result)}: {result['status'].get('details')} (timing; run again)")
            again = [r for r in run("--include", "^" + name(result) + "$") if name(r) == name(result)]
            if again:
                result = results[index] = again[0]
            if result["status"]["code"] == "success":
                break

counts = {}
problems = []
for result in results:
    code, details = result["status"]["code"], result["status"].get("details") or ""
    counts[code] = counts.get(code, 0) + 1
    if code == "skipped":
        if name(result) not in expected_skips:
            problems.append(f"{name(result)} skipped, which it should not be: {details}")
        else:
            print(f"skipped {name(result)}: {expected_skips[name(result)]} (validator: {details})")
    elif code != "success":
        problems.append(f"{name(result)} {code}: {details}")

print(f"{len(results)} tests run, {counts.get('success', 0)} passed, "
      f"{counts.get('failed', 0) + counts.get('crashed', 0)} failed, {counts.get('warning', 0)} warnings, "
      f"{counts.get('skipped', 0)} skipped")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
PYTHON
