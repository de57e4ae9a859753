#!/usr/bin/env python3
"""Reads the reports the scripts' tools write, with Python's own XML and JSON
readers, and prints what the calling script needs in plain lines.

Usage: scripts/report.py skips PLACE JUNIT
         one line a skipped test of CTest's JUnit report: "PLACE: NAME: WHY"
       scripts/report.py valgrind XML PROGRAM
         each error on stderr; on stdout "ERRORS OURS SUPPRESSED BYTES BLOCKS"
       scripts/report.py ratio JSON RUN_A RUN_B FIELD
         median FIELD of Google Benchmark run RUN_A over RUN_B's, or "missing"
       scripts/report.py memory TRACE SETTLE_MS RUN_MS TAIL_MS
         the soak's figures from its memory trace (see memory() below)
It installs nothing: Debian's python3 comes with every system the scripts
run on.
"""
import json
import re
import sys
import xml.etree.ElementTree as ElementTree


def fail(message):
    print(f"report.py: {message}", file=sys.stderr)
    sys.exit(1)


def read_xml(path):
    try:
        return ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        fail(f"cannot read {path}: {error}")


def skip_reason(case):
    """Why a case was skipped: the message GTEST_SKIP printed between its
    "Skipped" line and GoogleTest's [  SKIPPED ] line, else the first line a
    whole skipped program printed."""
    output = (case.findtext("system-out") or "").splitlines()
    for i, line in enumerate(output):
        if line.endswith(": Skipped"):
            message = []
            for rest in output[i + 1:]:
                if rest.startswith("[  SKIPPED ]"):
                    break
                message.append(rest.strip())
            return " ".join(m for m in message if m)
    lines = [line.strip() for line in output if line.strip()]
    return lines[0] if lines else ""


def skips(place, junit):
    for case in read_xml(junit).iter("testcase"):
        if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            reason = skip_reason(case)
            print(f"{place}: {case.get('name')}" + (f": {reason}" if reason else ""))


# A frame in these objects is the allocator's or the C library's, passed
# over when deciding whose code an error lies in.
RUNTIME_OBJECTS = re.compile(r"vgpreload_|/libc\.so|/ld-linux")


def valgrind(report, program):
    """An error belongs to our code when the innermost frame past the
    allocator and the C library lies in the program; errors that merely pass
    through its callbacks on their way into a library do not. Leaks are
    counted once each, other errors as often as they happened."""
    root = read_xml(report)
    ours_by_id = {}
    errors = our_errors = leak_bytes = leak_blocks = 0
    for error in root.iter("error"):
        kind = error.findtext("kind", "")
        what = error.findtext("what") or error.findtext("xwhat/text") or ""
        ours = False
        decided = False
        trace = ""
        stack = error.find("stack")
        for frame in stack.iter("frame") if stack is not None else []:
            obj = frame.findtext("obj", "")
            function = frame.findtext("fn", "?")
            where = frame.findtext("file")
            place = f"{where}:{frame.findtext('line', '')}" if where else obj
            trace += f"\n      {function} ({place})"
            if not decided and not RUNTIME_OBJECTS.search(obj):
                decided = True
                ours = obj == program
        print(f"  {'in our code' if ours else 'not suppressed'}: {kind}: {what}{trace}",
              file=sys.stderr)
        ours_by_id[error.findtext("unique")] = ours
        if kind.startswith("Leak_"):
            errors += 1
            our_errors += ours
        if kind == "Leak_DefinitelyLost":
            leak_bytes += int(error.findtext("xwhat/leakedbytes", "0"))
            leak_blocks += int(error.findtext("xwhat/leakedblocks", "0"))
    for pair in root.findall("errorcounts/pair"):
        count = int(pair.findtext("count", "0"))
        errors += count
        if ours_by_id.get(pair.findtext("unique")):
            our_errors += count
    suppressed = sum(int(p.findtext("count", "0")) for p in root.findall("suppcounts/pair"))
    print(errors, our_errors, suppressed, leak_bytes, leak_blocks)


def median(runs, run_name, field):
    for run in runs:
        # The suffixes that timing options add to a name are not part of it.
        name = re.sub(r"(/process_time)?(/real_time)?$", "", run.get("run_name", ""))
        if name == run_name and run.get("aggregate_name") == "median" and field in run:
            return float(run[field])
    return None


def ratio(report, run_a, run_b, field):
    try:
        with open(report) as f:
            runs = json.load(f).get("benchmarks", [])
    except (OSError, ValueError) as error:
        fail(f"cannot read {report}: {error}")
    a, b = median(runs, run_a, field), median(runs, run_b, field)
    print(f"{a / b:.2f}" if a is not None and b else "missing")


def memory(trace, settle_ms, run_ms, tail_ms):
    """From lines "MS VMRSS RSSANON RSSFILE" (kB): the samples, VmRSS first,
    at the settling point, at its peak and last, its peak after settling,
    RssAnon at settling and at its peak after; the growth over the second
    half, the lowest sample of the last TAIL_MS against the settled one, and
    the growth over the third and over the last quarter of the run. A figure
    without the samples it needs is "none"."""
    samples = []
    with open(trace) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 3:
                samples.append([int(v) for v in fields[:3]])
    if not samples:
        fail(f"{trace} holds no memory sample")
    half, three_quarters = run_ms // 2, run_ms * 3 // 4

    def first_at(ms):
        return next((s for s in samples if s[0] >= ms), None)

    settled, at_half, at_three_quarters = first_at(settle_ms), first_at(half), first_at(three_quarters)
    after_settle = [s for s in samples if s[0] >= settle_ms]
    after_half = [s for s in samples if s[0] >= half]
    last = samples[-1]
    tail = [s[1] for s in after_settle if s[0] >= last[0] - tail_ms]
    none = "none"
    print(len(samples), samples[0][1], settled[1] if settled else none,
          max(s[1] for s in samples), last[1],
          max((s[1] for s in after_settle), default=0),
          settled[2] if settled else none,
          max((s[2] for s in after_settle), default=0),
          max(s[1] for s in after_half) - at_half[1] if at_half else none,
          min(tail) - settled[1] if settled else none,
          at_three_quarters[1] - at_half[1] if at_half and at_three_quarters else none,
          last[1] - at_three_quarters[1] if at_three_quarters else none)


COMMANDS = {
    "skips": (skips, 2),
    "valgrind": (valgrind, 2),
    "ratio": (ratio, 4),
    "memory": (memory, 4),
}

if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        sys.exit(0)
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS or len(sys.argv) - 2 != COMMANDS[sys.argv[1]][1]:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    command, _ = COMMANDS[sys.argv[1]]
    arguments = sys.argv[2:]
    if command is memory:
        arguments = [arguments[0]] + [int(a) for a in arguments[1:]]
    command(*arguments)
