#!/usr/bin/env python3
"""Every test entry has a time limit of its own, at most the project's limit.

Reads what ctest would run (ctest --show-only=json-v1) and names each entry
without a TIMEOUT property, or with one past the limit given.
Usage: check_time_limits.py <ctest> <build folder> <limit in seconds>
"""
import json
import subprocess
import sys

ctest, build, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                       capture_output=True, text=True).stdout
faults = []
tests = json.loads(shown)["tests"]
for test in tests:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    timeout = props.get("TIMEOUT")
    if timeout is None:
        faults.append(f"{test['name']} has no time limit")
    elif float(timeout) > limit:
        faults.append(f"{test['name']} may run {timeout} s, past {limit:g} s")
for fault in faults:
    print(fault)
print(f"{len(tests)} entries, {len(faults)} without a time limit within {limit:g} s")
sys.exit(1 if faults else 0)
