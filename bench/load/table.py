#!/usr/bin/env python3
"""The rows of load_bench.sh's table from a run's JSON: "label|text" lines on stdout.

usage: table.py flood|storm|typing RESULT_JSON [ENTRIES]
"""
import json
import sys


def memory_text(sample):
    parts = "  ".join(f"{name} {mb:.1f}" for name, mb in sample["by_process"].items())
    return (f"USS {sample['uss_mb']:.1f} MB  RSS {sample['rss_mb']:.1f} MB  private dirty {sample['dirty_mb']:.1f} MB"
            f"  (USS: {parts})")


def slope_per_minute(series, key):
    """The least-squares slope of `key` against time, per minute, over the later half of the samples."""
    half = series[len(series) // 2:]
    if len(half) < 2:
        return float("nan")
    xs = [m["at_s"] / 60 for m in half]
    ys = [m[key] for m in half]
    mean_x, mean_y = sum(xs) / len(xs), sum(ys) / len(ys)
    spread = sum((x - mean_x) ** 2 for x in xs)
    return sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) / spread if spread else float("nan")


def flood(result):
    if "error" in result:
        yield "1. bridge flood", "failed: " + result["error"]
        return
    for number, r in enumerate(result["rounds"], 1):
        label = f"1. bridge flood {number}" if number == 1 else f"   bridge flood {number}"
        if not isinstance(r, dict) or "error" in r:
            yield label, f"failed: {json.dumps(r)}"
            continue
        rate = r["settled"] / (r["wallMs"] / 1000) if r["wallMs"] else 0
        verdict = "OK" if (r["settled"] == r["count"] and not r["rejected"] and not r["wrong"]
                           and not r["repeated"] and not r["outOfOrder"]) else "FAULT"
        yield label, (f"{r['count']} requests ({r['versionRequests']} get_app_version, "
                      f"{r['count'] - r['versionRequests']} nope_<i>): wall {r['wallMs']:.0f} ms, "
                      f"{rate:,.0f} requests/s (all posted after {r['postMs']:.0f} ms), "
                      f"launcher CPU {r['launcher_cpu_s']:.2f} s")
        yield "     answers", (f"{verdict}: answered {r['settled']}/{r['count']}, unanswered {r['unanswered']}, "
                               f"rejected {r['rejected']}, wrong {r['wrong']}, out of order {r['outOfOrder']}"
                               + (f", e.g. {json.dumps(r['wrongSamples'])}" if r["wrongSamples"] else ""))
    for sample in result["memory"]:
        yield f"   memory {sample['label']}", memory_text(sample)
    before, last = result["memory"][0], result["memory"][-1]
    yield "   last vs idle before", (f"USS {last['uss_mb'] - before['uss_mb']:+.1f} MB "
                                    f"(x{last['uss_mb'] / before['uss_mb']:.3f}), private dirty "
                                    f"{last['dirty_mb'] - before['dirty_mb']:+.1f} MB "
                                    f"(x{last['dirty_mb'] / before['dirty_mb']:.3f})")
    yield "   a request after the floods", json.dumps(result.get("after"))


def storm(result):
    if "error" in result:
        yield "2. copy storm", "failed: " + result["error"]
        return
    c, s = result["checks"], result["storm"]
    yield "2. copy storm", (f"{s['copies']} copies, one every {result['interval_ms']:g} ms for "
                            f"{result['minutes']:g} min (owner: {s['late_ticks']} ticks late, worst "
                            f"{s['max_late_ms']} ms; {s['requests']} conversions answered; owner CPU "
                            f"{result['storm_cpu_percent']:.1f} %)")
    yield "     history file", (f"{'OK' if not result['problems'] else 'FAULT'}: {c['entries']} entries, "
                                f"copies #{c['oldest']}..#{c['newest']}, distinct {c['distinct']}, "
                                f"newest first {c['newest_first']}, newest = last copy #{c['last_copy']} "
                                f"{c['newest_is_last_copy']}, the newest 100 of {c['recorded_ever']} seen recorded "
                                f"{c['holds_newest_recorded']}; parsed {result['history_reads']} times while "
                                f"storming")
    if result["problems"]:
        yield "     problems", "; ".join(result["problems"][:10])
    series = result["series"]
    if not series:
        yield "     per minute", "(no full minute)"
        return
    at = " ".join(f"{m['at_s']:>5}" for m in series)
    yield "     sampled at (s)", at
    yield "     launcher CPU (% of a core)", " ".join(f"{m['launcher_cpu']:5.2f}" for m in series)
    yield "     web processes CPU (%)", " ".join(f"{m['web_cpu']:5.2f}" for m in series)
    yield "     launcher USS (MB)", " ".join(f"{m['launcher_uss_mb']:5.1f}" for m in series)
    yield "     launcher RSS (MB)", " ".join(f"{m['launcher_rss_mb']:5.1f}" for m in series)
    yield "     launcher private dirty (MB)", " ".join(f"{m['launcher_dirty_mb']:5.1f}" for m in series)
    yield "     launcher+web USS (MB)", " ".join(f"{m['tree_uss_mb']:5.1f}" for m in series)
    yield "     launcher+web RSS (MB)", " ".join(f"{m['tree_rss_mb']:5.1f}" for m in series)
    yield "     launcher+web private dirty (MB)", " ".join(f"{m['tree_dirty_mb']:5.1f}" for m in series)
    first, last, before = series[0], series[-1], result["before"]
    ratio = last["launcher_cpu"] / first["launcher_cpu"] if first["launcher_cpu"] else float("nan")
    yield "     first vs last minute", (f"launcher CPU {first['launcher_cpu']:.2f} -> {last['launcher_cpu']:.2f} % "
                                        f"(x{ratio:.2f}); launcher USS {first['launcher_uss_mb']:.1f} -> "
                                        f"{last['launcher_uss_mb']:.1f}, RSS {first['launcher_rss_mb']:.1f} -> "
                                        f"{last['launcher_rss_mb']:.1f}, private dirty {first['launcher_dirty_mb']:.1f}"
                                        f" -> {last['launcher_dirty_mb']:.1f} MB (before the storm: USS "
                                        f"{before['launcher_uss_mb']:.1f}, private dirty "
                                        f"{before['launcher_dirty_mb']:.1f})")
    yield "     trend, later half (per minute)", (
        f"launcher CPU {slope_per_minute(series, 'launcher_cpu'):+.3f} %, launcher private dirty "
        f"{slope_per_minute(series, 'launcher_dirty_mb'):+.2f} MB, launcher+web private dirty "
        f"{slope_per_minute(series, 'tree_dirty_mb'):+.2f} MB, launcher+web RSS "
        f"{slope_per_minute(series, 'tree_rss_mb'):+.2f} MB")


def figures(s):
    if not s["n"]:
        return "n/a"
    return f"median {s['median']:.1f}  p90 {s['p90']:.1f}  max {s['max']:.1f}  (n={s['n']})"


def ratio(a, b):
    return f"{a / b:.2f}" if a and b else "n/a"


def typing(result, entries):
    if "error" in result:
        yield "3. search while typing", "failed: " + result["error"]
        return
    idle, busy, searches = result["idle"], result["typing"], result["searches"]
    yield f"3. search while typing ({entries} entries)", (
        f"{busy['keys']} keys, {busy['words']} words cleared, in {result['blocks']} x {result['block_s']:g} s; "
        f"search_computer sent {searches['sent']}, answered {searches['answered']}, failed {searches['failed']}")
    yield "     search_computer in the page (ms)", figures(searches["page_ms"])
    yield "   press -> shown+focused, idle (ms)", figures(idle["show"])
    yield "   press -> shown+focused, typing (ms)", figures(busy["show"])
    yield "     typing / idle", (f"median x{ratio(busy['show']['median'], idle['show']['median'])}  "
                                  f"p90 x{ratio(busy['show']['p90'], idle['show']['p90'])}")
    yield "   press -> MapNotify alone, idle / typing", f"median {idle['map']['median']:.1f} / {busy['map']['median']:.1f}"
    yield "   press -> hidden, idle (ms)", figures(idle["hide"])
    yield "   press -> hidden, typing (ms)", figures(busy["hide"])
    yield "   launcher CPU, idle / typing blocks", (f"{idle['launcher_cpu_percent']:.1f} / "
                                                   f"{busy['launcher_cpu_percent']:.1f} % of a core (over "
                                                   f"{idle['seconds']:.0f} / {busy['seconds']:.0f} s)")
    for label, probe in result.get("probes", {}).items():
        samples = "".join(f"; e.g. field {json.dumps(x['field'])}, keys after the show {' '.join(x['keys_after_show'])}"
                          for x in probe["samples"][:1])
        yield f"   keys after a show: {label}", (
            f"{'OK' if not probe['wrong'] else 'FAULT'}: field wrong {probe['wrong']}/{probe['probes']} "
            f"(\"budg\", hide, 100 ms, show, \"report\"){samples}")
    last = result["last_toggle"]
    trip = result["round_trip"] or {}
    responsive = (f"last toggle: hidden in {last['hide'][0]:.1f} ms, shown in {last['show'][0][0]:.1f} ms"
                  if last["show"] and last["hide"] else "last toggle: FAILED")
    responsive += (f"; get_app_version answered {json.dumps(trip.get('answer'))} in {trip['ms']:.1f} ms"
                   if "ms" in trip else f"; bridge request failed: {json.dumps(trip)}")
    yield "   still responsive", responsive
    yield "   failures", "; ".join(result["failures"]) or "none"


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        result = json.load(f)
    rows = {"flood": lambda: flood(result), "storm": lambda: storm(result),
            "typing": lambda: typing(result, sys.argv[3] if len(sys.argv) > 3 else "?")}[kind]()
    for label, text in rows:
        print(f"{label}|{text}")


if __name__ == "__main__":
    sys.exit(main())
